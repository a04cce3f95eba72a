// Rewriting the configuration in place on Windows: std::filesystem and the
// C runtime. The file is read through one stream, and its stamp and bytes
// looked at again just before the new file replaces it; the stream is
// closed first, since Windows renames no file over one held open.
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

// Replaces a configuration file by writing the fixed text to a new file beside it and renaming
// that over the original. Open must succeed before Replace, which needs the stream, stamp and
// bytes it keeps. Replace compares stamp and bytes with the file again, so that a change made
// meanwhile is not lost unnoticed. An empty string from Open, or an empty refused from Replace,
// means success.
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
  // Only size and time are filled in; the zeros are the same in each stamp, so they never make two
  // differ.
  stamp = {0, 0, static_cast<uint64_t>(size), static_cast<int64_t>(time.time_since_epoch().count()),
           0};
  return true;
}

bool ReadFrom(std::FILE* file, std::string& bytes) {
  bytes.clear();
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    return false;
  }
  char buffer[65536];
  // A count of zero is either the end or an error, which ferror tells apart below.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) != 0;) {
    bytes.append(buffer, got);
  }
  return std::ferror(file) == 0;
}

}  // namespace

FileToFix::~FileToFix() {
  if (file_ != nullptr) {
    (void)std::fclose(static_cast<std::FILE*>(file_));
  }
}

std::string FileToFix::Open(const std::string& path, uint64_t maxSize) {
  path_ = path;
  std::error_code ec;
  // Looks at the link itself; fs::status would follow it and never report a symbolic link.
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
  // A link count that cannot be had is no reason to refuse.
  if (!ec && links > 1) {
    return "has " + std::to_string(links) +
           " hard links: the rename would part this name from the others";
  }
  if ((link.permissions() & fs::perms::owner_write) == fs::perms::none) {
    return "is not writable (a version-control lock or a read-only copy): it is left as it is";
  }
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr || !GetStamp(path, stamp_) ||
      !ReadFrom(static_cast<std::FILE*>(file_), bytes_)) {
    return std::strerror(errno);
  }
  // A file of exactly maxSize bytes passes.
  if (bytes_.size() > maxSize) {
    return "is longer than --max-size (" + std::to_string(maxSize) + " bytes): it is left as it is";
  }
  return {};
}

FixOutcome FileToFix::Replace(const std::string& fixed) {
  FixOutcome outcome;
  // The same folder keeps the rename within one volume: "zp5.ini" is written as
  // "zp5.ini.zp5-check-new".
  const std::string temp = path_ + ".zp5-check-new";
  std::error_code ec;
  if (fs::exists(temp, ec)) {
    outcome.refused = "'" + temp + "' is in the way";
    return outcome;
  }
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) {
    outcome.refused = std::string("cannot create a new file beside it: ") + std::strerror(errno);
    return outcome;
  }
  bool ok = std::fwrite(fixed.data(), 1, fixed.size(), file) == fixed.size();
  // fclose stands first so that it runs even after a short write; it can fail itself, when the
  // last buffered bytes are flushed.
  ok = std::fclose(file) == 0 && ok;
  outcome.refused = ok ? std::string() : std::string("cannot write the new file");
  FileStamp now;
  std::string bytes;
  // The bytes are compared too, since an edit can leave size and time as they were.
  if (ok && !(GetStamp(path_, now) && now == stamp_ &&
              ReadFrom(static_cast<std::FILE*>(file_), bytes) && bytes == bytes_)) {
    outcome.refused = "it changed during the check: it is left as it is";
    ok = false;
  }
  (void)std::fclose(static_cast<std::FILE*>(file_));
  // Keeps the destructor from closing the stream a second time.
  file_ = nullptr;
  if (ok) {
    fs::rename(temp, path_, ec);
    ok = !ec;
    outcome.refused = ok ? outcome.refused : ec.message();
  }
  if (!ok) {
    fs::remove(temp, ec);
  }
  return outcome;
}

}  // namespace zp5::check
