// The language server: zp5-check's findings, hover and fixes for an editor,
// over the protocol's JSON-RPC messages (message_reader.h has the framing).
//
// Served: initialize, initialized, shutdown, exit; textDocument/didOpen,
// didChange (full and incremental), didSave, didClose; publishDiagnostics
// (sent), textDocument/diagnostic (pulled), hover, codeAction;
// $/cancelRequest and $/setTrace are accepted and ignored. It never writes a
// file.
#ifndef ZP5_LSP_SERVER_H
#define ZP5_LSP_SERVER_H

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "check/check_input.h"
#include "lsp/message_reader.h"

namespace zp5::lsp {

/// The files behind the documents: the system's in zp5-check, memory in the
/// tests.
class Workspace {
 public:
  Workspace() = default;
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  virtual ~Workspace() = default;
  /// The editor's `text` as the configuration at `path` (empty when the
  /// document is no file): the folder of `path` answers for the output.
  virtual std::unique_ptr<check::CheckInput> TextInput(const std::string& path,
                                                       std::string_view text) = 0;
  /// The file at `path` as it lies on disk; nullptr when there is none.
  virtual std::unique_ptr<check::CheckInput> DiskInput(const std::string& path) = 0;
  /// The "file:" URI of the installed HTML manual, whose entry for each
  /// code ("#near-key") a diagnostic links to; empty: none is installed.
  virtual std::string ManualUri() { return {}; }
};

/// The path of a "file:" URI ("file:///tmp/a%20b/zp5.ini" -> "/tmp/a b/zp5.ini";
/// on Windows "file:///C:/x" -> "C:/x"); empty for any other URI.
std::string PathOfUri(std::string_view uri);

/// Serves the messages of `input` until "exit" or the end of the input,
/// writing every message to `output`. Returns the exit status: 0 after
/// "shutdown", 1 otherwise.
int Serve(ByteSource& input, Workspace& workspace,
          const std::function<void(std::string_view)>& output, std::string_view version);

}  // namespace zp5::lsp

#endif  // ZP5_LSP_SERVER_H
