// The configuration file on POSIX and on Windows.
#include "check/check_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "program_state.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zp5::check {

namespace {

// "tables/pwm/zp5.ini" -> "tables/pwm"; "zp5.ini" -> ".".
std::string FolderOf(const std::string& path) {
#ifdef _WIN32
  const std::size_t slash = path.find_last_of("/\\:");
#else
  const std::size_t slash = path.rfind('/');
#endif
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsAbsolute(const std::string& name) {
  return std::filesystem::path(name).is_absolute() || (!name.empty() && name[0] == '/');
}

}  // namespace

FileInput::FileInput(std::string path) : path_(std::move(path)), folder_(FolderOf(path_)) {}

#ifndef _WIN32

bool FileInput::Open() {
  Close();
  // Without blocking: a FIFO with no writer would hold the open forever.
  fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) {
    problem_ = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    problem_ = std::strerror(errno);
    Close();
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    problem_ = S_ISDIR(info.st_mode) ? "is a directory" : "is not a regular file";
    Close();
    return false;
  }
  device_ = static_cast<uint64_t>(info.st_dev);
  inode_ = static_cast<uint64_t>(info.st_ino);
  return true;
}

ReadResult FileInput::Read(char* buffer, std::size_t size) {
  const ssize_t got = ::read(fd_, buffer, size);
  if (got > 0) {
    return {ReadStatus::kData, static_cast<std::size_t>(got)};
  }
  if (got == 0) {
    return {ReadStatus::kEnd, 0};
  }
  if (errno == EINTR) {
    return {ReadStatus::kInterrupted, 0};
  }
  problem_ = std::string("read failed: ") + std::strerror(errno);
  return {ReadStatus::kFailed, 0};
}

void FileInput::Close() {
  if (fd_ >= 0) {
    (void)::close(fd_);  // only read: nothing to lose
  }
  fd_ = -1;
}

bool FileInput::OpensForUpdate() { return ::access(path_.c_str(), R_OK | W_OK) == 0; }

// As zp5 in the configuration's folder would fare: the same file as the
// configuration (by any path or link) is refused; a folder, a missing
// folder or a file or folder without write permission fail.
OutputProbe FileInput::ProbeOutput(const std::string& name) {
  if (WithoutDotSlash(name) == IniFileName) {
    return OutputProbe::kIsConfig;
  }
  const std::string path = IsAbsolute(name) ? name : folder_ + "/" + name;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (static_cast<uint64_t>(info.st_dev) == device_ &&
        static_cast<uint64_t>(info.st_ino) == inode_) {
      return OutputProbe::kIsConfig;
    }
    if (S_ISDIR(info.st_mode) || ::access(path.c_str(), W_OK) != 0) {
      return OutputProbe::kFails;
    }
    return OutputProbe::kOpens;
  }
  const std::string parent = FolderOf(path);
  struct stat folder {};
  if (errno != ENOENT || ::stat(parent.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
      ::access(parent.c_str(), W_OK | X_OK) != 0) {
    return OutputProbe::kFails;
  }
  return OutputProbe::kOpens;
}

#else

bool FileInput::Open() {
  Close();
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path_, ec);
  if (ec) {
    problem_ = ec.message();
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    problem_ = std::filesystem::is_directory(status) ? "is a directory" : "is not a regular file";
    return false;
  }
  std::FILE* file = std::fopen(path_.c_str(), "rb");
  if (file == nullptr) {
    problem_ = std::strerror(errno);
    return false;
  }
  file_ = file;
  return true;
}

ReadResult FileInput::Read(char* buffer, std::size_t size) {
  auto* file = static_cast<std::FILE*>(file_);
  const std::size_t got = std::fread(buffer, 1, size, file);
  if (got != 0) {
    return {ReadStatus::kData, got};
  }
  if (std::ferror(file) != 0) {
    problem_ = "read failed";
    return {ReadStatus::kFailed, 0};
  }
  return {ReadStatus::kEnd, 0};
}

void FileInput::Close() {
  if (file_ != nullptr) {
    (void)std::fclose(static_cast<std::FILE*>(file_));
  }
  file_ = nullptr;
}

bool FileInput::OpensForUpdate() {
  // The read-only attribute is what refuses "r+" on Windows; it is read, not tried.
  std::error_code ec;
  const auto perms = std::filesystem::status(path_, ec).permissions();
  return !ec && (perms & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
}

OutputProbe FileInput::ProbeOutput(const std::string& name) {
  if (WithoutDotSlash(name) == IniFileName) {
    return OutputProbe::kIsConfig;
  }
  const std::filesystem::path path =
      IsAbsolute(name) ? std::filesystem::path(name) : std::filesystem::path(folder_) / name;
  std::error_code ec;
  if (std::filesystem::equivalent(path, path_, ec) && !ec) {
    return OutputProbe::kIsConfig;
  }
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status)) {
    const bool writable = (status.permissions() & std::filesystem::perms::owner_write) !=
                          std::filesystem::perms::none;
    return std::filesystem::is_directory(status) || !writable ? OutputProbe::kFails
                                                              : OutputProbe::kOpens;
  }
  return std::filesystem::is_directory(path.parent_path().empty() ? "." : path.parent_path(), ec)
             ? OutputProbe::kOpens
             : OutputProbe::kFails;
}

#endif

}  // namespace zp5::check
