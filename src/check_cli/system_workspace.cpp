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

class SystemWorkspace final : public Workspace {
 public:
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
