// The system host on Windows: the C runtime for the files, the console API
// for the console.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "console.h"
#include "system_host.h"

namespace zp5 {

namespace {

// Windows' limit for a path, with the long-path prefix.
constexpr std::size_t kPathLimit = 32767;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Opens the output without truncating it, creating it when there is none;
// `created` tells whether this open made the file.
int OpenOutput(const char* name, bool& created) {
  int fd = _open(name, _O_WRONLY | _O_BINARY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
  created = fd >= 0;
  if (fd < 0 && errno == EEXIST) {
    fd = _open(name, _O_WRONLY | _O_BINARY);
    if (fd < 0 && errno == ENOENT) {
      // Removed meanwhile: made as before, but not known to be new.
      fd = _open(name, _O_WRONLY | _O_BINARY | _O_CREAT, _S_IREAD | _S_IWRITE);
    }
  }
  return fd;
}

// The whole file, from byte 0 to the largest offset.
constexpr DWORD kWholeFile = MAXDWORD;

// Locks the whole file for writing; while another process holds a lock on
// any of it, says so on `host`'s standard error and waits. `waited` tells
// whether it had to wait; false when the file system has no locks, and the
// run goes on unlocked. The name still leads to the same file after the
// wait: the C runtime opens files without FILE_SHARE_DELETE, so that no
// other program can remove or replace it while zp5 holds it open.
bool LockOutput(Host& host, HANDLE handle, std::string_view name, bool& waited) {
  OVERLAPPED start{};
  waited = false;
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kWholeFile,
                 kWholeFile, &start) != 0) {
    return true;
  }
  if (GetLastError() != ERROR_LOCK_VIOLATION) {
    return false;
  }
  waited = true;
  PutWaitingForOutput(host, name);
  start = OVERLAPPED{};
  return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, kWholeFile, kWholeFile, &start) != 0;
}

void UnlockOutput(HANDLE handle) {
  OVERLAPPED start{};
  (void)UnlockFileEx(handle, 0, kWholeFile, kWholeFile, &start);  // the close unlocks it anyway
}

class SystemHost final : public Host {
 public:
  // Only a disk file is read: a pipe or a device (a FIFO of the host under
  // wine) might never end.
  bool OpenInput(const char* name) override {
    CloseInput();
    input_ = std::fopen(name, "r+b");
    if (input_ != nullptr && GetFileType(HandleOf(_fileno(input_))) != FILE_TYPE_DISK) {
      CloseInput();
    }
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

  // Opens without truncating first: a disk file is locked, then emptied, and
  // the lock held until the close. A file this run created and cannot use
  // is removed again: "Cannot open output file." leaves no new file behind.
  bool CreateOutput(const std::string& name, const char* protectedName) override {
    DropOutput();
    std::error_code ec;
    if (std::filesystem::equivalent(name, protectedName, ec) && !ec) {
      return false;
    }
    bool created = false;
    const int fd = OpenOutput(name.c_str(), created);
    if (fd < 0) {
      return false;
    }
    bool removable = created;
    output_ = ReadyOutput(fd, name, removable);
    if (output_ == nullptr) {
      if (locked_) {
        UnlockOutput(HandleOf(fd));
        locked_ = false;
      }
      (void)_close(fd);
      if (removable) {
        (void)_unlink(name.c_str());  // after the close: Windows keeps an open file
      }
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
    if (locked_) {
      UnlockOutput(HandleOf(_fileno(output_)));
      locked_ = false;
    }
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

  // The limit of a path that Windows takes through its long-path prefix.
  std::size_t OutputNameLimit() override { return kPathLimit; }

 private:
  // Locks and empties the opened output and gives it a stream; null when
  // that fails. `removable` is cleared when another run may have written
  // the file meanwhile.
  std::FILE* ReadyOutput(int fd, std::string_view name, bool& removable) {
    const HANDLE handle = HandleOf(fd);
    if (GetFileType(handle) == FILE_TYPE_DISK) {
      bool waited = false;
      locked_ = LockOutput(*this, handle, name, waited);
      removable = removable && !waited;
      if (_filelengthi64(fd) != 0 && _chsize(fd, 0) != 0) {
        return nullptr;
      }
    }
    return _fdopen(fd, "wb");
  }

  void DropOutput() {
    if (output_ != nullptr) {
      (void)std::fclose(output_);  // left open by an earlier run
    }
    output_ = nullptr;
    locked_ = false;
  }

  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
  bool locked_ = false;
};

}  // namespace

Host& GetSystemHost() {
  static SystemHost host;
  return host;
}

std::size_t GetSystemOutputNameLimit() { return kPathLimit; }

}  // namespace zp5
