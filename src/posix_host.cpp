// The system host on POSIX: descriptors and the system calls on them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "console.h"
#include "system_host.h"

namespace zp5 {

namespace {

// PATH_MAX counts the terminating NUL; without it, the common Linux figure.
#ifdef PATH_MAX
constexpr std::size_t kPathLimit = PATH_MAX - 1;
#else
constexpr std::size_t kPathLimit = 4095;
#endif

// Writes all of [bytes, bytes + size) to `fd`, going on after a partial write.
bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size != 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Readies the process before anything is opened.
void PrepareProcess() {
  // A standard descriptor zp5 was started without would be taken by the
  // first file opened: the output would become the console, and a message
  // would land in it. /dev/null takes its place first.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      (void)::open("/dev/null", O_RDWR);  // takes the lowest free descriptor: this one
    }
  }
  // A write to a pipe without a reader, or past the file-size limit, is then
  // a failed write that the run reports, not the end of the process.
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
}

// Opens the output without truncating it, creating it when there is none;
// `created` tells whether this open made the file. The open does not wait:
// a FIFO that no program reads fails at once (ENXIO), where a plain open
// would wait for a reader that may never come; a device opens without
// waiting for its line. ReadyOutput clears the flag again.
int OpenOutput(const char* name, bool& created) {
  int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
  created = fd >= 0;
  if (fd < 0 && errno == EEXIST) {
    fd = ::open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      // A symbolic link to no file (or a file removed meanwhile): the file
      // is made as before, but not known to be new, so never removed.
      fd = ::open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    }
  }
  return fd;
}

// How the lock on the output was taken.
enum class Lock : uint8_t {
  kTaken,     // at once, or not at all on a file system without locks
  kAfterWait  // once another process let it go
};

// Locks the whole file for writing; while another process holds a lock on
// any of it, says so on `host`'s standard error (once: `told`) and waits. A failed
// wait is made again after an interruption; a file system without locks
// (ENOLCK, EINVAL, EOPNOTSUPP and the like) leaves the file unlocked, and
// the run goes on.
Lock LockOutput(Host& host, int fd, std::string_view name, bool& told) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from byte 0, with no end
  int command = F_SETLK;
  while (::fcntl(fd, command, &whole) != 0) {
    if (command == F_SETLK && (errno == EAGAIN || errno == EACCES)) {
      if (!told) {
        PutWaitingForOutput(host, name);
        told = true;
      }
      command = F_SETLKW;
    } else if (errno != EINTR) {
      break;
    }
  }
  return command == F_SETLKW ? Lock::kAfterWait : Lock::kTaken;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What became of readying the opened output.
enum class Ready : uint8_t {
  kReady,    // the table can be written
  kRefused,  // the protected file, or a failed call: "Cannot open output file."
  kMoved     // the name leads elsewhere since the wait for the lock: open it again
};

// Readies the opened output for the table: refused when it is the protected
// file; a regular file is locked, then emptied; anything else has its
// waiting flag cleared. `removable` is cleared when another run may have
// written the file meanwhile.
Ready ReadyOutput(Host& host, int fd, const char* name, const char* protectedName, bool& removable,
                  bool& told) {
  struct stat opened {};
  struct stat guarded {};
  if (::fstat(fd, &opened) != 0 ||
      (::stat(protectedName, &guarded) == 0 && SameFile(opened, guarded))) {
    return Ready::kRefused;
  }
  if (!S_ISREG(opened.st_mode)) {
    // A device or a pipe takes the table as it comes, its writes waiting
    // as writes do.
    return ::fcntl(fd, F_SETFL, 0) == 0 ? Ready::kReady : Ready::kRefused;
  }
  // Held from before the truncation until the close: a second run on the
  // same file waits here, then sees the first one's table and replaces it.
  if (LockOutput(host, fd, name, told) == Lock::kAfterWait) {
    removable = false;
    // The holder may have removed the file, or put another in its place:
    // the table goes to the file the name leads to now.
    struct stat named {};
    if (::stat(name, &named) != 0 || ::fstat(fd, &opened) != 0 || !SameFile(opened, named)) {
      return Ready::kMoved;
    }
  }
  // An empty file is left untruncated: on ext4 a truncation to zero makes
  // the close wait for the new data to be allocated on disk.
  return opened.st_size == 0 || ::ftruncate(fd, 0) == 0 ? Ready::kReady : Ready::kRefused;
}

// How often the output is opened again when, each time after the wait for
// its lock, the name leads to another file.
constexpr int kOpenAttempts = 4;

class SystemHost final : public Host {
 public:
  SystemHost() { PrepareProcess(); }

  // Only a regular file is read: a FIFO or a pipe, of which zp5 would be a
  // writer itself, and a device such as /dev/zero might never end. The open
  // does not wait (for a FIFO's writer, a device's line); the flag is then
  // cleared, so that a read of the file waits as reads of files do.
  bool OpenInput(const char* name) override {
    CloseInput();
    const int fd = ::open(name, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      return false;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      (void)::close(fd);
      return false;
    }
    (void)::fcntl(fd, F_SETFL, 0);  // should this fail, a read that cannot go on is reported
    input_ = fd;
    return true;
  }

  ReadResult ReadInput(char* buffer, std::size_t size) override {
    return ReadDescriptor(input_, buffer, size);
  }

  void CloseInput() override {
    if (input_ >= 0) {
      (void)::close(input_);  // only read: nothing to lose
    }
    input_ = -1;
  }

  // Opens without truncating first, so that the identity with the protected
  // file is checked, and the lock taken, on the very file that will be
  // written. A file this run created and cannot use is removed again:
  // "Cannot open output file." leaves no new file behind. When the name
  // leads to another file after the wait for the lock, the open is made
  // again, with all its checks, a few times at most.
  bool CreateOutput(const std::string& name, const char* protectedName) override {
    DropOutput();
    bool told = false;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
      bool created = false;
      const int fd = OpenOutput(name.c_str(), created);
      if (fd < 0) {
        return false;
      }
      bool removable = created;
      const Ready ready = ReadyOutput(*this, fd, name.c_str(), protectedName, removable, told);
      if (ready == Ready::kReady) {
        output_ = fd;
        return true;
      }
      if (removable) {
        (void)::unlink(name.c_str());  // before the close, while the lock is held
      }
      (void)::close(fd);
      if (ready == Ready::kRefused) {
        return false;
      }
    }
    return false;
  }

  bool WriteOutput(const char* bytes, std::size_t size) override {
    return WriteAll(output_, bytes, size);
  }

  bool CloseOutput() override {
    // After an interrupted close the descriptor is gone all the same, and
    // every byte was handed over by the writes before it.
    const bool closed = ::close(output_) == 0 || errno == EINTR;
    output_ = -1;
    return closed;
  }

  void WriteToConsole(ConsoleStream stream, std::string_view text) override {
    // A console that cannot be written to leaves nothing to report the
    // failure on: the exit status still tells.
    (void)WriteAll(stream == ConsoleStream::kStdout ? STDOUT_FILENO : STDERR_FILENO, text.data(),
                   text.size());
  }

  bool ConsoleUsesCp866() override { return LocaleUsesCp866(); }

  std::size_t OutputNameLimit() override { return kPathLimit; }

 private:
  void DropOutput() {
    if (output_ >= 0) {
      (void)::close(output_);  // left open by an earlier run
    }
    output_ = -1;
  }

  int input_ = -1;
  int output_ = -1;
};

}  // namespace

Host& GetSystemHost() {
  static SystemHost host;
  return host;
}

std::size_t GetSystemOutputNameLimit() { return kPathLimit; }

ReadResult ReadDescriptor(int fd, char* buffer, std::size_t size) {
  const ssize_t got = ::read(fd, buffer, size);
  if (got > 0) {
    return {ReadStatus::kData, static_cast<std::size_t>(got)};
  }
  if (got == 0) {
    return {ReadStatus::kEnd, 0};
  }
  return {errno == EINTR ? ReadStatus::kInterrupted : ReadStatus::kFailed, 0};
}

}  // namespace zp5
