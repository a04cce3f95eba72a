// Rewriting the configuration in place on POSIX: the file opened once
// without following links and read through that descriptor; a new file made
// with mkstemp beside it, given its owner, group, mode and extended
// attributes, synced and renamed over it once the descriptor shows the file
// unchanged; and the descriptor read again after the rename, so that a
// write landing in between is kept, not lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "check_cli/check_files.h"
#include "check_cli/fix_file.h"

namespace zp5::check {

namespace {

FileStamp StampOf(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
          static_cast<uint64_t>(info.st_size),
          static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
          static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The whole file behind `fd`, from its start, into `bytes`, or as much of
// it as goes one byte past `maxSize`.
bool ReadFrom(int fd, std::string& bytes, uint64_t maxSize = UINT64_MAX) {
  bytes.clear();
  char buffer[65536];
  for (off_t at = 0; bytes.size() <= maxSize;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      return true;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// The new file's name while it exists, for the signal handler; null when
// there is none.
const char* volatile newFileName = nullptr;

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemoveNewFileAndEnd(int signal) {
  if (const char* name = newFileName; name != nullptr) {
    (void)::unlink(name);
  }
  (void)std::signal(signal, SIG_DFL);
  (void)std::raise(signal);  // delivered once the handler returns
}

// While it lives, the signals that end a run remove the new file it
// watches first (those the process ignores stay ignored); Forget() is
// called, with the signals held, once the name is gone.
class NewFileGuard {
 public:
  NewFileGuard() {
    sigemptyset(&held_);
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
      sigaddset(&held_, kCleanedSignals[i]);
      struct sigaction action {};
      action.sa_handler = RemoveNewFileAndEnd;
      sigfillset(&action.sa_mask);
      (void)::sigaction(kCleanedSignals[i], nullptr, &before_[i]);
      if (before_[i].sa_handler != SIG_IGN) {
        (void)::sigaction(kCleanedSignals[i], &action, nullptr);
      }
    }
  }
  ~NewFileGuard() {
    Hold();
    newFileName = nullptr;
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
      (void)::sigaction(kCleanedSignals[i], &before_[i], nullptr);
    }
    Release();
  }
  NewFileGuard(const NewFileGuard&) = delete;
  NewFileGuard& operator=(const NewFileGuard&) = delete;

  /// Holds the signals back (a rename and the name's end go together).
  void Hold() { (void)::sigprocmask(SIG_BLOCK, &held_, nullptr); }
  void Release() { (void)::sigprocmask(SIG_UNBLOCK, &held_, nullptr); }
  /// The new file `name` is there (called with the signals held); the
  /// string must outlive the guard.
  void Watch(const std::string& name) { newFileName = name.c_str(); }
  void Forget() { newFileName = nullptr; }

 private:
  sigset_t held_{};
  struct sigaction before_[std::size(kCleanedSignals)]{};
};

#ifdef __linux__
// The names of the extended attributes of `fd`; false when they cannot be
// listed (a file system without them lists none).
bool ListAttributes(int fd, std::vector<std::string>& names) {
  names.clear();
  ssize_t size = ::flistxattr(fd, nullptr, 0);
  if (size < 0) {
    return errno == ENOTSUP;
  }
  std::string list(static_cast<std::size_t>(size), '\0');
  size = ::flistxattr(fd, list.data(), list.size());
  if (size < 0) {
    return false;
  }
  for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
    const std::size_t end = list.find('\0', at);
    names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

// The extended attributes of `from` (ACLs and security labels among them)
// given to `to`, and those `to` took from its folder (a default ACL) and
// `from` has not removed. Empty, or why not.
std::string CopyAttributes(int from, int to) {
  std::vector<std::string> names;
  std::vector<std::string> inherited;
  if (!ListAttributes(from, names) || !ListAttributes(to, inherited)) {
    return Reason("its extended attributes cannot be listed");
  }
  for (const std::string& name : inherited) {
    if (std::find(names.begin(), names.end(), name) == names.end() &&
        ::fremovexattr(to, name.c_str()) != 0) {
      return Reason(("the new file takes the extended attribute " + name +
                     " from the folder, and it cannot be removed")
                        .c_str());
    }
  }
  for (const std::string& name : names) {
    const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
    std::string value(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size < 0 || ::fgetxattr(from, name.c_str(), value.data(), value.size()) != size) {
      return Reason(("its extended attribute " + name + " cannot be read").c_str());
    }
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
      return Reason(
          ("its extended attribute " + name + " cannot be given to the new file").c_str());
    }
  }
  return {};
}
#else
std::string CopyAttributes(int, int) { return {}; }
#endif

// `from`'s owner, group and mode given to `to`, then its extended
// attributes. Empty, or why not: an owner this user may not give is
// refused rather than changed.
std::string CopyWhatTheFileIs(int from, int to) {
  struct stat was {};
  struct stat made {};
  if (::fstat(from, &was) != 0 || ::fstat(to, &made) != 0) {
    return Reason("cannot read its owner and mode");
  }
  if ((was.st_uid != made.st_uid || was.st_gid != made.st_gid) &&
      ::fchown(to, was.st_uid, was.st_gid) != 0) {
    return "belongs to " + std::to_string(was.st_uid) + ":" + std::to_string(was.st_gid) +
           ", which this user cannot give the new file (" + std::strerror(errno) +
           "): it is left as it is";
  }
  // After the owner: a change of owner may clear the set-ID bits.
  if (::fchmod(to, was.st_mode & 07777) != 0) {
    return Reason("its mode cannot be given to the new file");
  }
  return CopyAttributes(from, to);
}

// Syncs the folder of `path`, so that the rename lasts; a folder that
// cannot be synced changes nothing.
void SyncFolder(const std::string& path) {
  const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    (void)::close(folder);
  }
}

// Writes `bytes` into a new file `name` made from its template, with what
// the file behind `like` is; the descriptor, or -1 with `problem` set.
int WriteNewFile(NewFileGuard& guard, std::string& name, int like, const std::string& bytes,
                 std::string& problem) {
  guard.Hold();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) {
    guard.Watch(name);
  }
  guard.Release();
  if (fd < 0) {
    problem = Reason("cannot create a new file beside it");
    return -1;
  }
  problem = CopyWhatTheFileIs(like, fd);
  if (problem.empty() && !(WriteAll(fd, bytes) && ::fsync(fd) == 0)) {
    problem = Reason("cannot write the new file");
  }
  return fd;
}

// The version another program wrote into the replaced file after the last
// look, kept in a file beside it: its name, or empty when it cannot be
// kept. The writer may still be at it: the copy is made again until the
// replaced file holds still.
std::string KeepLateVersion(const std::string& path, int replaced, std::string late) {
  std::string kept = path + ".zp5-check-kept-XXXXXX";
  NewFileGuard guard;
  std::string problem;
  const int fd = WriteNewFile(guard, kept, replaced, late, problem);
  if (fd < 0) {
    return {};
  }
  // The owner or an attribute may not be given; the bytes matter more.
  bool written = problem.empty() || problem.find("cannot write") == std::string::npos;
  for (int round = 0; written && round < 100; ++round) {
    std::string again;
    if (!ReadFrom(replaced, again) || again == late) {
      break;
    }
    late = std::move(again);
    written = ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, late) &&
              ::fsync(fd) == 0;
  }
  written = ::close(fd) == 0 && written;
  guard.Hold();
  guard.Forget();
  if (!written) {
    (void)::unlink(kept.c_str());
    return {};
  }
  return kept;
}

}  // namespace

FileToFix::~FileToFix() {
  if (fd_ >= 0) {
    (void)::close(fd_);
  }
}

std::string FileToFix::Open(const std::string& path, uint64_t maxSize) {
  path_ = path;
  // Never through a link, and without blocking: a FIFO with no writer
  // would hold the open forever.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    return errno == ELOOP ? "is a symbolic link: the rename would replace the link, not the file"
                          : std::strerror(errno);
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    return std::strerror(errno);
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
  stamp_ = StampOf(info);
  if (static_cast<uint64_t>(info.st_size) <= maxSize && !ReadFrom(fd_, bytes_, maxSize)) {
    return Reason("read failed");
  }
  if (static_cast<uint64_t>(info.st_size) > maxSize || bytes_.size() > maxSize) {
    return "is longer than --max-size (" + std::to_string(maxSize) + " bytes): it is left as it is";
  }
  // Read through the descriptor: a write meanwhile shows in its stamp.
  if (::fstat(fd_, &info) != 0 || !(StampOf(info) == stamp_)) {
    return "changed while it was read: it is left as it is";
  }
  return {};
}

FixOutcome FileToFix::Replace(const std::string& fixed) {
  FixOutcome outcome;
  std::string temp = path_ + ".zp5-check-XXXXXX";
  NewFileGuard guard;
  const int fd = WriteNewFile(guard, temp, fd_, fixed, outcome.refused);
  if (fd < 0) {
    return outcome;
  }
  if (::close(fd) != 0 && outcome.refused.empty()) {
    outcome.refused = Reason("cannot write the new file");
  }
  // The last look, just before the rename: the descriptor's stamp, its
  // bytes (a write within the clock's tick leaves the times as they were),
  // and the name still leading to it.
  struct stat info {};
  struct stat named {};
  std::string now;
  if (outcome.refused.empty() &&
      !(::fstat(fd_, &info) == 0 && StampOf(info) == stamp_ && ReadFrom(fd_, now) &&
        now == bytes_ && ::lstat(path_.c_str(), &named) == 0 && named.st_dev == info.st_dev &&
        named.st_ino == info.st_ino)) {
    outcome.refused = "it changed during the check: it is left as it is";
  }
  guard.Hold();
  if (!outcome.refused.empty() || ::rename(temp.c_str(), path_.c_str()) != 0) {
    outcome.refused =
        outcome.refused.empty() ? Reason("cannot rename the new file over it") : outcome.refused;
    (void)::unlink(temp.c_str());
    guard.Forget();
    return outcome;
  }
  guard.Forget();
  guard.Release();
  SyncFolder(path_);
  // A write that came after the last look went to the file now replaced:
  // it is read through the descriptor, and kept.
  if (ReadFrom(fd_, now) && now != bytes_) {
    outcome.lateWrite = true;
    outcome.kept = KeepLateVersion(path_, fd_, std::move(now));
  }
  return outcome;
}

}  // namespace zp5::check
