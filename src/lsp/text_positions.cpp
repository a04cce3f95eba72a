// Byte offsets and protocol positions.
#include "lsp/text_positions.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "utf8.h"

namespace zp5::lsp {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The first CR or LF at or after `from`, or kNone.
std::size_t FindLineBreak(std::string_view text, std::size_t from) {
  if (from >= text.size()) {
    return kNone;
  }
  const char* start = text.data() + from;
  const std::size_t rest = text.size() - from;
  const void* lf = std::memchr(start, '\n', rest);
  const std::size_t lfAt =
      lf == nullptr ? rest : static_cast<std::size_t>(static_cast<const char*>(lf) - start);
  const void* cr = std::memchr(start, '\r', lfAt);
  if (cr != nullptr) {
    return from + static_cast<std::size_t>(static_cast<const char*>(cr) - start);
  }
  return lf == nullptr ? kNone : from + lfAt;
}

// The start of the line after the line break at `at`.
std::size_t AfterLineBreak(std::string_view text, std::size_t at) {
  return at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
}

// The start of the line before the one starting at `start` (> 0).
std::size_t PreviousLineStart(std::string_view text, std::size_t start) {
  std::size_t at = start - 1;
  if (text[at] == '\n' && at > 0 && text[at - 1] == '\r') {
    --at;
  }
  while (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r') {
    --at;
  }
  return at;
}

std::size_t LineEnd(std::string_view text, std::size_t start) {
  const std::size_t at = FindLineBreak(text, start);
  return at == kNone ? text.size() : at;
}

}  // namespace

CharacterSize MeasureCharacter(std::string_view text, PositionEncoding encoding) {
  const std::size_t length = GetUtf8Length(text);
  if (length == 0) {
    return {1, 1};
  }
  switch (encoding) {
    case PositionEncoding::kUtf8:
      return {length, length};
    case PositionEncoding::kUtf16:
      return {length, length == 4 ? 2U : 1U};
    case PositionEncoding::kUtf32:
      return {length, 1};
  }
  return {length, 1};
}

std::size_t OffsetOf(std::string_view text, Position position, PositionEncoding encoding,
                     LineHint* hint) {
  LineHint at = hint != nullptr && hint->offset <= text.size() ? *hint : LineHint{};
  while (at.line > position.line) {
    at = {at.line - 1, PreviousLineStart(text, at.offset)};
  }
  while (at.line < position.line) {
    const std::size_t lineBreak = FindLineBreak(text, at.offset);
    if (lineBreak == kNone) {
      if (hint != nullptr) {
        *hint = at;
      }
      return text.size();
    }
    at = {at.line + 1, AfterLineBreak(text, lineBreak)};
  }
  if (hint != nullptr) {
    *hint = at;
  }
  const std::size_t end = LineEnd(text, at.offset);
  std::size_t offset = at.offset;
  uint64_t units = 0;
  while (offset < end) {
    const CharacterSize size = MeasureCharacter(text.substr(offset, end - offset), encoding);
    if (units + size.units > position.character) {
      break;
    }
    units += size.units;
    offset += size.bytes;
  }
  return offset;
}

std::vector<Position> PositionsOf(std::string_view text, const std::vector<std::size_t>& offsets,
                                  PositionEncoding encoding) {
  std::vector<std::size_t> order(offsets.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
  std::vector<Position> positions(offsets.size());
  uint64_t line = 0;
  std::size_t lineEnd = LineEnd(text, 0);
  std::size_t offset = 0;  // a character's start on the current line
  uint64_t units = 0;      // code units from the line's start to `offset`
  for (const std::size_t index : order) {
    const std::size_t target = std::min(offsets[index], text.size());
    while (lineEnd < text.size() && AfterLineBreak(text, lineEnd) <= target) {
      offset = AfterLineBreak(text, lineEnd);
      lineEnd = LineEnd(text, offset);
      ++line;
      units = 0;
    }
    const std::size_t stop = std::min(target, lineEnd);
    while (offset < stop) {
      const CharacterSize size = MeasureCharacter(text.substr(offset, lineEnd - offset), encoding);
      if (offset + size.bytes > stop) {
        break;
      }
      offset += size.bytes;
      units += size.units;
    }
    positions[index] = {line, units};
  }
  return positions;
}

void ApplyChange(std::string& text, Position start, Position end, std::string_view replacement,
                 PositionEncoding encoding, LineHint& hint) {
  // The start's line begins at or before the change: it stays a line start.
  const std::size_t from = OffsetOf(text, start, encoding, &hint);
  LineHint endHint = hint;
  const std::size_t to = std::max(from, OffsetOf(text, end, encoding, &endHint));
  text.replace(from, to - from, replacement);
  // A lone CR before the change that now meets an LF is half of one line
  // break: the line after it starts later.
  if (hint.offset > 0 && hint.offset < text.size() && text[hint.offset - 1] == '\r' &&
      text[hint.offset] == '\n') {
    hint = {};
  }
}

}  // namespace zp5::lsp
