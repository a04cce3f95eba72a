// The skipped-line search: which skipped lines zp5-check wants told one by
// one. zp5 passes the lines it skips in bulk; so does zp5-check's run, for
// every line the search lets pass, counting it and nothing more (over a
// chunk's marked lines). A finding on a skipped line can only come from a
// line the search wants: every check of a skipped line must be reachable
// through WantsSkippedLine, and in doubt it wants the line.
#ifndef ZP5_CHECK_SKIPPED_LINE_SEARCH_H
#define ZP5_CHECK_SKIPPED_LINE_SEARCH_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "compiler.h"
#include "run_events.h"

namespace zp5::check {

/// The first bytes of a line in which a byte beyond ASCII may hide a key: a
/// byte order mark (files joined), a look-alike or invisible character;
/// blanks, the key (a fullwidth name takes 21 bytes) and its '='.
inline constexpr std::size_t kHiddenKeyBytes = 32;

/// Whether the first kHiddenKeyBytes bytes of `text` (all of them, if
/// fewer) hold a byte beyond ASCII; read a word at a time.
ZP5_ALWAYS_INLINE bool HasByteBeyondAscii(std::string_view text) {
  constexpr uint64_t kHighBits = 0x8080808080808080;
  uint64_t bits = 0;
  if (text.size() >= kHiddenKeyBytes) {  // the usual line: four words, no loop
    uint64_t words[kHiddenKeyBytes / sizeof bits] = {};
    std::memcpy(words, text.data(), sizeof words);
    return ((words[0] | words[1] | words[2] | words[3]) & kHighBits) != 0;
  }
  std::size_t i = 0;
  for (; i + sizeof bits <= text.size(); i += sizeof bits) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof word);
    bits |= word;
  }
  for (; i < text.size(); ++i) {
    bits |= static_cast<unsigned char>(text[i]);
  }
  return (bits & kHighBits) != 0;
}

/// True when `line`, a complete line as it stands in the file (its LF last,
/// a CR before it if there is one), may show something to the checks of
/// line_checker.cpp: a key, or the start of one after blanks or a quote; a
/// byte beyond ASCII among its first bytes; an allow-comment; a near key.
/// "; a comment\n" and "Colour=blue\n" -> false; " minZP5=1\n",
/// "maxZP5: 1\n", "; zp5-check: allow wrap\n", "MaxZP5=1\n" -> true.
bool WantsSkippedLine(std::string_view line);

/// zp5-check's skipped-line search (SkippedLineSearch in run_events.h):
/// the start of the first complete line of `text` from `from` (a line's
/// start) on that WantsSkippedLine wants, which every line starting with a
/// key is; the start of what follows the last LF when there is none. Most
/// lines are passed by quick tests of a few bytes, in one loop over the
/// line marks; the others are asked of WantsSkippedLine.
std::size_t FindWantedSkippedLine(const MarkedText& text, std::size_t from);

}  // namespace zp5::check

#endif  // ZP5_CHECK_SKIPPED_LINE_SEARCH_H
