// The system host on POSIX: descriptors and the system calls on them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>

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

class SystemHost final : public Host {
 public:
  SystemHost() { PrepareProcess(); }

  bool OpenInput(const char* name) override {
    CloseInput();
    input_ = ::open(name, O_RDWR | O_CLOEXEC);
    return input_ >= 0;
  }

  ReadResult ReadInput(char* buffer, std::size_t size) override {
    const ssize_t got = ::read(input_, buffer, size);
    if (got > 0) {
      return {ReadStatus::kData, static_cast<std::size_t>(got)};
    }
    if (got == 0) {
      return {ReadStatus::kEnd, 0};
    }
    return {errno == EINTR ? ReadStatus::kInterrupted : ReadStatus::kFailed, 0};
  }

  void CloseInput() override {
    if (input_ >= 0) {
      (void)::close(input_);  // only read: nothing to lose
    }
    input_ = -1;
  }

  // Opens without truncating first, so that the identity with the protected
  // file is checked on the very file that will be written.
  bool CreateOutput(const std::string& name, const char* protectedName) override {
    DropOutput();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      return false;
    }
    struct stat opened {};
    struct stat guarded {};
    const bool known = ::fstat(fd, &opened) == 0;
    if (!known || (::stat(protectedName, &guarded) == 0 && opened.st_dev == guarded.st_dev &&
                   opened.st_ino == guarded.st_ino)) {
      (void)::close(fd);
      return false;
    }
    // An empty file is left untruncated: on ext4 a truncation to zero makes
    // the close wait for the new data to be allocated on disk.
    if (S_ISREG(opened.st_mode) && opened.st_size != 0 && ::ftruncate(fd, 0) != 0) {
      (void)::close(fd);
      return false;
    }
    output_ = fd;
    return true;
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

}  // namespace zp5
