// The system host on Windows: the C runtime for the files, the console API
// for the console.
#include <windows.h>

#include <cstdio>
#include <filesystem>

#include "console.h"
#include "system_host.h"

namespace zp5 {

namespace {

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

  // The limit of a path that Windows takes through its long-path prefix.
  std::size_t OutputNameLimit() override { return 32767; }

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

}  // namespace

Host& GetSystemHost() {
  static SystemHost host;
  return host;
}

}  // namespace zp5
