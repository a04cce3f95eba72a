// Rewriting the configuration in place on Windows: std::filesystem and the
// C runtime.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "check_cli/check_files.h"
#include "check_cli/fix_file.h"

namespace zp5::check {

namespace fs = std::filesystem;

namespace {

bool GetStamp(const std::string& path, FileStamp& stamp) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) {
    return false;
  }
  const auto time = fs::last_write_time(path, ec);
  if (ec) {
    return false;
  }
  stamp = {0, 0, static_cast<uint64_t>(size),
           static_cast<int64_t>(time.time_since_epoch().count())};
  return true;
}

}  // namespace

std::string PrepareInPlace(const std::string& path, FileStamp& stamp, std::string& bytes) {
  std::error_code ec;
  const fs::file_status link = fs::symlink_status(path, ec);
  if (ec) {
    return ec.message();
  }
  if (fs::is_symlink(link)) {
    return "is a symbolic link: the rename would replace the link, not the file";
  }
  if (!fs::is_regular_file(link)) {
    return "is not a regular file";
  }
  const auto links = fs::hard_link_count(path, ec);
  if (!ec && links > 1) {
    return "has " + std::to_string(links) +
           " hard links: the rename would part this name from the others";
  }
  if ((link.permissions() & fs::perms::owner_write) == fs::perms::none) {
    return "is not writable (a version-control lock or a read-only copy): it is left as it is";
  }
  if (!GetStamp(path, stamp) || !ReadWholeFile(path, bytes)) {
    return std::strerror(errno);
  }
  return {};
}

std::string ReplaceInPlace(const std::string& path, const FileStamp& stamp,
                           const std::string& bytes) {
  const std::string temp = path + ".zp5-check-new";
  std::error_code ec;
  if (fs::exists(temp, ec)) {
    return "'" + temp + "' is in the way";
  }
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) {
    return std::string("cannot create a new file beside it: ") + std::strerror(errno);
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fclose(file) == 0 && ok;
  FileStamp now;
  std::string problem = ok ? std::string() : std::string("cannot write the new file");
  if (ok && !(GetStamp(path, now) && now == stamp)) {
    problem = "it changed during the check: it is left as it is";
    ok = false;
  }
  if (ok) {
    fs::rename(temp, path, ec);
    ok = !ec;
    problem = ok ? problem : ec.message();
  }
  if (!ok) {
    fs::remove(temp, ec);
  }
  return problem;
}

}  // namespace zp5::check
