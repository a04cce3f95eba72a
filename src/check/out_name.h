// The output name zp5 writes for a configuration, as the build tools ask it
// of zp5-check (--out-name, and the build step of one table): the name's
// bytes as zp5 keeps them, and whether zp5 would write a file under it.
#ifndef ZP5_CHECK_OUT_NAME_H
#define ZP5_CHECK_OUT_NAME_H

#include <cstdint>
#include <string>
#include <string_view>

#include "check/check.h"

namespace zp5::check {

struct OutName {
  std::string name;   ///< the value of the first "OutFile=" line, as zp5 reads it
  uint64_t line = 0;  ///< that line's number; 0 when there is none
  /// Why zp5 would write no file under it, whatever folders exist ("is
  /// empty, so zp5 would write no file"); empty when it would write one.
  std::string refused;
};

/// The output name of a checked configuration. Refused: no "OutFile=" line,
/// an empty name, a NUL byte, a folder's name (".", "..", a final "/"),
/// zp5.ini itself or a file inside it, more than 4095 bytes or a part of
/// more than 255.
OutName GetOutName(const CheckResult& result);

/// The one line that tells why, naming the configuration `fileName` and the
/// line: "tables/pwm/zp5.ini:1: the \"OutFile=\" line is empty, so zp5 would
/// write no file."
std::string DescribeRefusedOutName(std::string_view fileName, const OutName& out);

/// Why `name` may not be written inside the folder a build gives a table:
/// an absolute name, a drive letter, a ".." part or a backslash (a folder
/// mark on Windows) lead outside it; empty when it stays inside.
std::string LeadsOutside(std::string_view name);

}  // namespace zp5::check

#endif  // ZP5_CHECK_OUT_NAME_H
