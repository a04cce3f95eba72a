// The configuration file: what the POSIX and the Windows files share.
#include "check_cli/check_files.h"

#include <cstdio>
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

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  bytes.clear();
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) != 0;) {
    bytes.append(buffer, got);
  }
  const bool read = std::ferror(file) == 0;
  return std::fclose(file) == 0 && read;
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
