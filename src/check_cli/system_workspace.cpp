// An editor's text checked as the file it will be saved to: the file
// system answers as for that file.
#include "check_cli/system_workspace.h"

#include <cstdio>
#include <memory>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "check_cli/check_files.h"
#include "lsp/server.h"
#include "lsp/standard_input.h"

namespace zp5::lsp {

namespace {

// The folder of this program, with '/' between its parts; empty when the
// system does not say.
std::string ProgramFolder() {
  std::string path;
#ifdef _WIN32
  std::wstring wide(32768, L'\0');
  const DWORD size = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
  if (size == 0 || size >= wide.size()) {
    return {};
  }
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(size), nullptr, 0,
                                        nullptr, nullptr);
  path.resize(static_cast<std::size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(size), path.data(), bytes, nullptr,
                      nullptr);
  for (char& c : path) {
    c = c == '\\' ? '/' : c;
  }
#else
  std::string buffer(4096, '\0');
  const ssize_t size = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (size <= 0 || static_cast<std::size_t>(size) >= buffer.size()) {
    return {};
  }
  path.assign(buffer.data(), static_cast<std::size_t>(size));
#endif
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "file:///usr/share/doc/zp5/zp5-check.html", or on Windows
// "file:///C:/tools/zp5/zp5-check.html": bytes beyond the path's own
// characters percent-encoded.
std::string FileUri(const std::string& path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = path.empty() || path[0] != '/' ? "file:///" : "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || std::string_view("/-._~:").find(c) != std::string::npos) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

// The HTML manual beside the program (the Windows archive, a build folder)
// or installed under share/doc/zp5 beside its bin folder.
std::string FindManual() {
  const std::string folder = ProgramFolder();
  if (folder.empty()) {
    return {};
  }
  const std::string prefix = folder.substr(0, folder.rfind('/'));  // above bin/
  for (const std::string& path :
       {folder + "/zp5-check.html", prefix + "/share/doc/zp5/zp5-check.html"}) {
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
      (void)std::fclose(file);
      return FileUri(path);
    }
  }
  return {};
}

class SystemWorkspace final : public Workspace {
 public:
  std::string ManualUri() override { return manual_; }

  std::unique_ptr<check::CheckInput> TextInput(const std::string& path,
                                               std::string_view text) override {
    if (path.empty()) {
      return std::make_unique<check::BytesInput>("zp5.ini", text);
    }
    // A document not yet saved counts as writable.
    return std::make_unique<check::StandInInput>(text, path);
  }

  std::unique_ptr<check::CheckInput> DiskInput(const std::string& path) override {
    auto file = std::make_unique<check::FileInput>(path);
    if (!file->Open()) {
      return nullptr;
    }
    file->Close();
    return file;
  }

 private:
  std::string manual_ = FindManual();  // looked for once
};

}  // namespace

int ServeStandardStreams(std::string_view version) {
  SetBinaryStandardStreams();
  StandardInput input;
  SystemWorkspace workspace;
  const std::function<void(std::string_view)> output = [](std::string_view text) {
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
    (void)std::fflush(stdout);
  };
  return Serve(input, workspace, output, version);
}

}  // namespace zp5::lsp
