// Standard input as the server's byte source; each system's file gives it.
#ifndef ZP5_LSP_STANDARD_INPUT_H
#define ZP5_LSP_STANDARD_INPUT_H

#include "lsp/message_reader.h"

namespace zp5::lsp {

class StandardInput final : public ByteSource {
 public:
  std::size_t Read(char* buffer, std::size_t size) override;
  /// On POSIX whether input waits (poll); on Windows always false, so that
  /// every change is checked at once.
  bool Ready() override;
};

/// Standard input and output in binary mode: no line end is translated
/// (Content-Length counts bytes).
void SetBinaryStandardStreams();

}  // namespace zp5::lsp

#endif  // ZP5_LSP_STANDARD_INPUT_H
