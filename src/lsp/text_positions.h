// Positions in an editor's text as the language server protocol counts
// them: lines end at LF, CR LF or a lone CR, and a character is a code unit
// of the encoding agreed with the client (UTF-16 unless another was agreed).
// zp5 itself ends lines at LF alone; these helpers only translate byte
// offsets, so that a finding keeps the byte it is about whatever the editor
// calls a line.
//
//   text "a\xd0\x96\xf0\x9f\x98\x80b\n"  (a, Cyrillic Zhe, an emoji, b)
//   byte offset 7 ('b') is line 0, character 4 in UTF-16 (1 + 1 + 2),
//   3 in UTF-32 and 7 in UTF-8.
#ifndef ZP5_LSP_TEXT_POSITIONS_H
#define ZP5_LSP_TEXT_POSITIONS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zp5::lsp {

enum class PositionEncoding : uint8_t { kUtf8, kUtf16, kUtf32 };

struct Position {
  uint64_t line = 0;
  uint64_t character = 0;
  bool operator==(const Position&) const = default;
};

/// A line start known in a text: where a search for a later (or earlier)
/// line may begin instead of at the text's start. Line 0 at offset 0 is
/// always right.
struct LineHint {
  uint64_t line = 0;
  std::size_t offset = 0;
};

/// The code units of the character at the start of `text` in `encoding`,
/// and its bytes. A byte that starts no valid UTF-8 sequence is one
/// character of one unit (as the replacement character it shows as).
struct CharacterSize {
  std::size_t bytes = 1;
  uint64_t units = 1;
};
CharacterSize MeasureCharacter(std::string_view text, PositionEncoding encoding);

/// The byte offset of `position` in `text`. A line past the last gives the
/// text's end; a character past its line's end gives the line's end (before
/// its line break); one inside a character gives that character's start.
/// `hint`, when given, is a line start of `text` the search may begin from,
/// and is moved to the line found.
std::size_t OffsetOf(std::string_view text, Position position, PositionEncoding encoding,
                     LineHint* hint = nullptr);

/// The positions of `offsets` (each at most text.size()), in one pass over
/// the text: the offsets need no order, and the answers keep theirs. An
/// offset inside a CR LF pair or a character stands at the pair's or the
/// character's start.
std::vector<Position> PositionsOf(std::string_view text, const std::vector<std::size_t>& offsets,
                                  PositionEncoding encoding);

/// Replaces the range from `start` to `end` of `text` with `replacement`,
/// as an incremental change does (an end before the start replaces
/// nothing). `hint` is a line start of `text` and stays one.
void ApplyChange(std::string& text, Position start, Position end, std::string_view replacement,
                 PositionEncoding encoding, LineHint& hint);

}  // namespace zp5::lsp

#endif  // ZP5_LSP_TEXT_POSITIONS_H
