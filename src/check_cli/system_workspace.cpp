// An editor's text checked as the file it will be saved to: the file
// system answers as for that file.
#include "check_cli/system_workspace.h"

#include <cstdio>
#include <memory>
#include <string>

#include "check_cli/check_files.h"
#include "lsp/server.h"
#include "lsp/standard_input.h"

namespace zp5::lsp {

namespace {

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
  const std::string folder = check::ProgramFolder();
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
