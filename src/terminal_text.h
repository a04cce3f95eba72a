// What reaches a terminal: the one rule for names and texts that come from
// a configuration, shared by zp5's messages and zp5-check's forms for people
// (gcc, brief, --explain, its messages), so that no byte of a file or its
// name can move the cursor, retitle the window or start an escape sequence.
#ifndef ZP5_TERMINAL_TEXT_H
#define ZP5_TERMINAL_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace zp5 {

/// The first piece of `text` (not empty) as the rule sees it: `size` bytes
/// that are shown as they stand, or that are one escaped piece: a C0
/// control or DEL (1 byte), a C1 control written in UTF-8 (U+0080 to
/// U+009F, 2 bytes), or a byte that begins no valid UTF-8 sequence (1 byte;
/// a raw 0x9b is the 8-bit CSI).
struct TerminalPiece {
  std::size_t size = 0;
  bool escaped = false;
};
TerminalPiece GetTerminalPiece(std::string_view text);

/// `text` safe for a terminal: C0 controls, DEL and bytes that are no valid
/// UTF-8 as "\xNN", C1 controls as "\u00NN", everything else (a backslash
/// too) as it stands:
/// TerminalText("t\x1b[2J.c") -> "t\\x1b[2J.c";
/// TerminalText("a\xc2\x9b" "b\x9b") -> "a\\u009bb\\x9b";
/// TerminalText("\xc3\xa4.c") -> "\xc3\xa4.c" (a valid "ä").
std::string TerminalText(std::string_view text);

}  // namespace zp5

#endif  // ZP5_TERMINAL_TEXT_H
