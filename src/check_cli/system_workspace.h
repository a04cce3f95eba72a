// The language server in zp5-check: the documents' files on this system,
// standard input and output.
#ifndef ZP5_CHECK_CLI_SYSTEM_WORKSPACE_H
#define ZP5_CHECK_CLI_SYSTEM_WORKSPACE_H

#include <string_view>

namespace zp5::lsp {

/// Serves the protocol on standard input and output; returns the exit
/// status.
int ServeStandardStreams(std::string_view version);

}  // namespace zp5::lsp

#endif  // ZP5_CHECK_CLI_SYSTEM_WORKSPACE_H
