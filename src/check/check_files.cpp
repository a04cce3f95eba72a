// The configuration file: what the POSIX and the Windows files share.
#include "check/check_files.h"

#include <utility>

namespace zp5::check {

// "tables/pwm/zp5.ini" -> "tables/pwm"; "zp5.ini" -> ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(FolderSeparators());
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

FileInput::FileInput(std::string path) : path_(std::move(path)), folder_(FolderOf(path_)) {}

StandInInput::StandInInput(std::string_view bytes, std::string path)
    : path_(std::move(path)), memory_(path_, bytes), file_(path_) {
  // Opened once for its identity: an output of the same file is the
  // configuration itself.
  exists_ = file_.Open();
  file_.Close();
}

}  // namespace zp5::check
