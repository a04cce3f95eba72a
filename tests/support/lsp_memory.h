// The language server on memory, for the tests and the fuzzer: messages from
// a string, and files that exist only in a map.
#ifndef ZP5_TESTS_SUPPORT_LSP_MEMORY_H
#define ZP5_TESTS_SUPPORT_LSP_MEMORY_H

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "check/check_input.h"
#include "lsp/server.h"

namespace zp5test {

class MemorySource final : public zp5::lsp::ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t chunk = 4096)
      : bytes_(bytes), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t got = std::min({size, chunk_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, got);
    at_ += got;
    return got;
  }
  bool Ready() override { return at_ < bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t chunk_;
  std::size_t at_ = 0;
};

/// Documents are checked as BytesInput does (the output opens unless it
/// names the configuration); `disk` holds the files that exist, by path;
/// `manual` is the HTML manual's URI (empty: none).
class MemoryWorkspace final : public zp5::lsp::Workspace {
 public:
  std::map<std::string, std::string> disk;
  std::string manual;
  std::string ManualUri() override { return manual; }

  std::unique_ptr<zp5::check::CheckInput> TextInput(const std::string& path,
                                                    std::string_view text) override {
    // BytesInput keeps a view of the name: of `path`, or of a literal
    // (no conditional expression, which may make a temporary string).
    if (path.empty()) {
      return std::make_unique<zp5::check::BytesInput>("zp5.ini", text);
    }
    return std::make_unique<zp5::check::BytesInput>(path, text);
  }
  std::unique_ptr<zp5::check::CheckInput> DiskInput(const std::string& path) override {
    const auto found = disk.find(path);
    if (found == disk.end()) {
      return nullptr;
    }
    return std::make_unique<zp5::check::BytesInput>(path, found->second);
  }
};

/// "Content-Length: N\r\n\r\n" and `body`.
inline std::string Frame(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

}  // namespace zp5test

#endif  // ZP5_TESTS_SUPPORT_LSP_MEMORY_H
