// The escaping rule for what reaches a terminal.
#include "terminal_text.h"

#include "utf8.h"

namespace zp5 {

namespace {

// Cuts text into pieces and rebuilds it for display: TerminalText repeatedly asks GetTerminalPiece
// about the front, copies or hex-escapes that piece, then drops it.
constexpr std::string_view kHexDigits = "0123456789abcdef";

void PutHex(std::string& shown, std::string_view prefix, unsigned char byte) {
  shown += prefix;
  shown += kHexDigits[byte >> 4];
  shown += kHexDigits[byte & 0xf];
}

}  // namespace

TerminalPiece GetTerminalPiece(std::string_view text) {
  const auto byte = static_cast<unsigned char>(text[0]);
  // Tested before the UTF-8 length, which is 1 for every byte below 0x80 and would let 0x1b
  // through.
  if (byte < 0x20 || byte == 0x7f) {
    return {1, true};
  }
  const std::size_t length = GetUtf8Length(text);
  if (length == 0) {
    return {1, true};
  }
  // U+0080 to U+009F: C2 80 to C2 9F.
  const bool c1 = length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[1]) <= 0x9f;
  return {length, c1};
}

std::string TerminalText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const TerminalPiece piece = GetTerminalPiece(text);
    if (!piece.escaped) {
      shown.append(text.substr(0, piece.size));
    } else if (piece.size == 2) {
      PutHex(shown, "\\u00", static_cast<unsigned char>(text[1]));
    } else {
      PutHex(shown, "\\x", static_cast<unsigned char>(text[0]));
    }
    // A piece is at least one byte, so the loop ends.
    text.remove_prefix(piece.size);
  }
  return shown;
}

}  // namespace zp5
