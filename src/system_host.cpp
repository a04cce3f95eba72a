// The system host: POSIX descriptors, or the C runtime and the console API
// on Windows.
#include "system_host.h"

#include <cerrno>
#include <cstdio>

#include "console.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace zp5 {

namespace {

#ifdef _WIN32

class SystemHost final : public Host {
 public:
  bool OpenInput(const char* name) override {
    CloseInput();
    input_ = std::fopen(name, "r+b");
    return input_ != nullptr;
  }

  ReadResult ReadInput(char* buffer, std::size_t size) override {
    const std::size_t got = std::fread(buffer, 1, size, input_);
    if (got != 0) {
      return {ReadStatus::kData, got};
    }
    return {std::ferror(input_) != 0 ? ReadStatus::kFailed : ReadStatus::kEnd, 0};
  }

  void CloseInput() override {
    if (input_ != nullptr) {
      (void)std::fclose(input_);  // only read: nothing to lose
    }
    input_ = nullptr;
  }

  bool CreateOutput(const std::string& name, const char* protectedName) override {
    DropOutput();
    std::error_code ec;
    if (std::filesystem::equivalent(name, protectedName, ec) && !ec) {
      return false;
    }
    output_ = std::fopen(name.c_str(), "wb");
    if (output_ == nullptr) {
      return false;
    }
    // The output stream has its own buffer; should this fail, stdio buffers
    // too, and every failure still shows at the flush and the close.
    (void)std::setvbuf(output_, nullptr, _IONBF, 0);
    return true;
  }

  bool WriteOutput(const char* bytes, std::size_t size) override {
    return std::fwrite(bytes, 1, size, output_) == size;
  }

  bool CloseOutput() override {
    bool closed = std::fflush(output_) == 0;
    closed = std::fclose(output_) == 0 && closed;
    output_ = nullptr;
    return closed;
  }

  void WriteToConsole(ConsoleStream stream, std::string_view text) override {
    // One WriteFile for the whole text, past the C runtime: msvcrt hands a
    // console its bytes one at a time, and a UTF-8 console (chcp 65001) then
    // decodes each byte on its own and shows replacement characters. The
    // bytes go out as they stand, also into a file or a pipe.
    const HANDLE handle =
        GetStdHandle(stream == ConsoleStream::kStdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    while (!text.empty() && handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      if (WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) == 0 ||
          written == 0) {
        return;  // nothing to report the failure on: the exit status still tells
      }
      text.remove_prefix(written);
    }
  }

  bool ConsoleUsesCp866() override { return GetConsoleOutputCP() == 866; }

 private:
  void DropOutput() {
    if (output_ != nullptr) {
      (void)std::fclose(output_);  // left open by an earlier run
    }
    output_ = nullptr;
  }

  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
};

#else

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

#endif

}  // namespace

Host& GetSystemHost() {
  static SystemHost host;
  return host;
}

}  // namespace zp5
