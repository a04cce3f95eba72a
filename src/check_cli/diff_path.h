// --diff's names: the path a patch names a file by, relative to the folder
// zp5-check runs in, as patch -p1 and git apply are run there.
#ifndef ZP5_CHECK_CLI_DIFF_PATH_H
#define ZP5_CHECK_CLI_DIFF_PATH_H

#include <string>

namespace zp5::check {

/// The name `given` has in a diff applied in the current folder: `given`
/// itself, "./" and repeated slashes dropped, where it is relative and goes
/// through no "..": "./t/zp5.ini" -> "t/zp5.ini". An absolute path or one
/// through ".." becomes the path from the current folder where the file lies
/// inside it ("/home/me/fw/zp5.ini" run in /home/me -> "fw/zp5.ini", also
/// through symbolic links), checked to name the same file. Empty, with
/// `refusal` set to what to say and what to run instead, where it lies
/// outside: neither tool takes a path through "..".
std::string GetDiffPath(const std::string& given, std::string& refusal);

}  // namespace zp5::check

#endif  // ZP5_CHECK_CLI_DIFF_PATH_H
