// The configuration file on POSIX: descriptors and the system calls on them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "check_cli/check_files.h"
#include "program_state.h"
#include "system_host.h"

namespace zp5::check {

namespace {

bool IsAbsolute(const std::string& name) { return !name.empty() && name[0] == '/'; }

}  // namespace

std::string_view FolderSeparators() { return "/"; }

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

void SetBinaryStandardInput() {}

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
  const ReadResult read = ReadDescriptor(fd_, buffer, size);
  if (read.status != ReadStatus::kFailed) {
    return read;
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
// folder or a file or folder without write permission fail. A FIFO is never
// opened: a probe would end its reader's input.
OutputProbe FileInput::ProbeOutput(const std::string& name) {
  if (WithoutDotSlash(name) == IniFileName) {
    return OutputProbe::kIsConfig;
  }
  const auto fails = [this](int error) {
    outputProblem_ = std::strerror(error);
    return OutputProbe::kFails;
  };
  const std::string path = IsAbsolute(name) ? name : folder_ + "/" + name;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (static_cast<uint64_t>(info.st_dev) == device_ &&
        static_cast<uint64_t>(info.st_ino) == inode_) {
      return OutputProbe::kIsConfig;
    }
    if (S_ISDIR(info.st_mode)) {
      return fails(EISDIR);
    }
    if (::access(path.c_str(), W_OK) != 0) {
      return fails(errno);
    }
    return S_ISFIFO(info.st_mode) ? OutputProbe::kFifo : OutputProbe::kOpens;
  }
  if (errno != ENOENT) {
    return fails(errno);
  }
  if (path.back() == '/') {
    return fails(EISDIR);  // a new file's name cannot end in '/'
  }
  const std::string parent = FolderOf(path);
  struct stat folder {};
  if (::stat(parent.c_str(), &folder) != 0) {
    return fails(errno);
  }
  if (!S_ISDIR(folder.st_mode)) {
    return fails(ENOTDIR);
  }
  if (::access(parent.c_str(), W_OK | X_OK) != 0) {
    return fails(errno);
  }
  return OutputProbe::kOpens;
}

std::FILE* OpenForWriting(const std::string& path, void (*tellWaiting)(const std::string& path)) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    return nullptr;
  }
  struct stat info {};
  bool ready = ::fstat(fd, &info) == 0;
  if (ready && S_ISREG(info.st_mode)) {
    // As zp5 locks its output: the whole file, from before it is emptied
    // until it is closed; another program's lock is waited for, told once.
    // A file system without locks leaves it unlocked.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int command = F_SETLK;
    while (::fcntl(fd, command, &whole) != 0) {
      if (command == F_SETLK && (errno == EAGAIN || errno == EACCES)) {
        tellWaiting(path);
        command = F_SETLKW;
      } else if (errno != EINTR) {
        break;
      }
    }
    ready = ::ftruncate(fd, 0) == 0;
  }
  std::FILE* file = ready && ::fcntl(fd, F_SETFL, 0) == 0 ? ::fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    (void)::close(fd);
  }
  return file;
}

}  // namespace zp5::check
