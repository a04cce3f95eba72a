// The configuration file: what the POSIX and the Windows files share.
#include "check/check_files.h"

#include <utility>

namespace zp5::check {

FileInput::FileInput(std::string path) : path_(std::move(path)), folder_(FolderOf(path_)) {}

}  // namespace zp5::check
