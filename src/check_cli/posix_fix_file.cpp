// Rewriting the configuration in place on POSIX: a new file made with
// mkstemp beside it, given its mode, synced and renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "check_cli/check_files.h"
#include "check_cli/fix_file.h"

namespace zp5::check {

namespace {

bool GetStamp(const std::string& path, FileStamp& stamp, struct stat& info) {
  if (::lstat(path.c_str(), &info) != 0) {
    return false;
  }
  stamp = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
           static_cast<uint64_t>(info.st_size),
           static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
  return true;
}

}  // namespace

std::string PrepareInPlace(const std::string& path, FileStamp& stamp, std::string& bytes) {
  struct stat info {};
  if (!GetStamp(path, stamp, info)) {
    return std::strerror(errno);
  }
  if (S_ISLNK(info.st_mode)) {
    return "is a symbolic link: the rename would replace the link, not the file";
  }
  if (!S_ISREG(info.st_mode)) {
    return "is not a regular file";
  }
  if (info.st_nlink > 1) {
    return "has " + std::to_string(info.st_nlink) +
           " hard links: the rename would part this name from the others";
  }
  // The mode bits as well as access(): the superuser may write any file, but
  // a read-only one is read-only on purpose (a lock), and a rename would
  // defeat it.
  if ((info.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0) {
    return "is not writable (a version-control lock or a read-only copy): it is left as it is";
  }
  if (!ReadWholeFile(path, bytes)) {
    return std::strerror(errno);
  }
  return {};
}

std::string ReplaceInPlace(const std::string& path, const FileStamp& stamp,
                           const std::string& bytes) {
  std::string temp = path + ".zp5-check-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    return std::string("cannot create a new file beside it: ") + std::strerror(errno);
  }
  struct stat info {};
  FileStamp now;
  bool ok = GetStamp(path, now, info) && ::fchmod(fd, info.st_mode & 07777) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = wrote > 0 || (wrote < 0 && errno == EINTR);
    done += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
  }
  std::string problem = ok ? std::string() : std::strerror(errno);
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && !(GetStamp(path, now, info) && now == stamp)) {
    problem = "it changed during the check: it is left as it is";
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    problem = std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    (void)::unlink(temp.c_str());
    return problem.empty() ? std::string("cannot write the new file") : problem;
  }
  return {};
}

}  // namespace zp5::check
