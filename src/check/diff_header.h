// The file names of a unified diff's "---" and "+++" lines, written so that
// patch -p1 and git apply read them back whole, whatever bytes they hold.
#ifndef ZP5_CHECK_DIFF_HEADER_H
#define ZP5_CHECK_DIFF_HEADER_H

#include <string>
#include <string_view>

namespace zp5::check {

/// `prefix` and `path` as one name of a diff header, quoted as git quotes
/// it: in double quotes, C style, where the name holds a control byte
/// (below 0x20, 0x7f), a double quote, a backslash or a byte over 0x7f
/// (each such byte as \t, \n, \", \\ ... or three octal digits), and with
/// a tab after it where it holds a space, so that trailing spaces stay part
/// of it. No name can end the header's line or add one.
/// DiffHeaderName("a/", "zp5.ini") -> "a/zp5.ini";
/// DiffHeaderName("a/", "my tables/zp5.ini") -> "a/my tables/zp5.ini\t";
/// DiffHeaderName("b/", "x\n@@/zp5.ini") -> "\"b/x\\n@@/zp5.ini\"".
std::string DiffHeaderName(std::string_view prefix, std::string_view path);

}  // namespace zp5::check

#endif  // ZP5_CHECK_DIFF_HEADER_H
