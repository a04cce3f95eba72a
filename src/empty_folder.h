// The answer a system gives to zp5 creating its output in a folder that
// holds nothing but zp5.ini: the memory host and zp5-check's in-memory
// input give it where no file system is at hand (the browser playground).
#ifndef ZP5_EMPTY_FOLDER_H
#define ZP5_EMPTY_FOLDER_H

#include <string_view>

namespace zp5 {

/// False when creating the output `name` ('/' between folders) in a folder
/// holding zp5.ini alone fails, as on Linux: an empty name; a name ending
/// in '/', "." or ".." (a folder); a name through a folder inside this one
/// ("sub/t.c": there is none; "zp5.ini/t.c": a file). Once the name leaves
/// the folder ("/tmp/t.c", "../t.c") nothing is known of where it goes, and
/// the answer is true. That "zp5.ini" itself is refused is zp5's own rule,
/// not this one.
bool CreatesInEmptyFolder(std::string_view name);

}  // namespace zp5

#endif  // ZP5_EMPTY_FOLDER_H
