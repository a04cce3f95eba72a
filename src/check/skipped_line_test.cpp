// The skipped-line test: the cheap tests first, each a superset of what the
// checks it stands for look at. It runs on every line zp5 would skip, so
// it reads a few bytes of most lines and stops.
#include "check/skipped_line_test.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "check/line_checker.h"
#include "compiler.h"

namespace zp5::check {

namespace {

// A near key's name has five to eight bytes (line_checker.cpp).
constexpr std::size_t kShortestName = 5;
constexpr std::size_t kLongestName = 8;

ZP5_ALWAYS_INLINE bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The bytes that end a name where the near-key check reads one.
constexpr std::array<bool, 256> kEndsName = [] {
  std::array<bool, 256> ends{};
  for (const char c : {'=', ' ', '\t', '\r', '\n'}) {
    ends[static_cast<unsigned char>(c)] = true;
  }
  return ends;
}();

ZP5_ALWAYS_INLINE bool EndsName(char c) { return kEndsName[static_cast<unsigned char>(c)]; }

// The near-key check's name, read from `at` (a byte other than a blank):
// five to eight bytes, then blanks and '='. False as soon as a byte rules
// it out; no byte past the line's LF is read (the LF ends a name).
ZP5_ALWAYS_INLINE bool HasNearKeyShape(const char* p, std::size_t at, std::size_t& nameEnd) {
  for (std::size_t i = at; i < at + kShortestName; ++i) {
    if (EndsName(p[i])) {
      return false;
    }
  }
  std::size_t end = at + kShortestName;
  while (!EndsName(p[end])) {
    if (end == at + kLongestName) {
      return false;
    }
    ++end;
  }
  nameEnd = end;
  while (IsBlank(p[end])) {
    ++end;
  }
  return p[end] == '=';
}

// The rare lines the quick tests of WantsSkippedLine let through: the
// allow-comment words and the near-key check, each on its own, apart so
// that the quick tests take no stack frame (both calls are tail calls).
ZP5_NOINLINE bool MayBeNoted(std::string_view line, std::size_t at) {
  std::size_t words = at;
  while (line[words] == ';' || line[words] == '#' || line[words] == '/') {
    ++words;
  }
  while (IsBlank(line[words])) {
    ++words;
  }
  if (StartsWithAllowWords(line.substr(words))) {
    return true;
  }
  std::size_t nameEnd = 0;
  return HasNearKeyShape(line.data(), at, nameEnd) &&
         MayBeNearKeyName(line.substr(at, nameEnd - at)) && HoldsNearKey(line);
}

// Whether the allow-comment words may follow the blanks and comment marks
// from `at`: they start with 'z'.
ZP5_ALWAYS_INLINE bool MayBeAllowComment(const char* p, std::size_t at) {
  while (p[at] == ';' || p[at] == '#' || p[at] == '/') {
    ++at;
  }
  while (IsBlank(p[at])) {
    ++at;
  }
  return p[at] == 'z';
}

}  // namespace

bool WantsSkippedLine(std::string_view line) {
  const char* const p = line.data();
  // A comment, the most common skipped line: only its allow-comment words
  // count, and a near key read from its first byte ("#maxZP5=1", which
  // needs five bytes before any blank); no other check looks into a comment.
  if (p[0] == ';' || p[0] == '#') {
    if (!MayBeAllowComment(p, 0) && EndsName(p[1])) {
      return false;
    }
    return MayBeNoted(line, 0);
  }
  if (HasByteBeyondAscii(line)) {
    return true;
  }
  // The line ends with its LF, which no loop here passes: every index read
  // is in the line.
  std::size_t at = 0;
  while (IsBlank(p[at])) {
    ++at;
  }
  // A key, or a key's name as another format writes it (after blanks, in
  // quotes, with ':' or a blank for '='): its first two bytes.
  const std::size_t name = p[at] == '"' ? at + 1 : at;
  const char a = p[name];
  if ((a == 'O' && p[name + 1] == 'u') || (a == 'C' && p[name + 1] == 'S') ||
      (a == 'm' && (p[name + 1] == 'a' || p[name + 1] == 'i'))) {
    return true;
  }
  if (MayBeAllowComment(p, at)) {
    return MayBeNoted(line, at);
  }
  // A near key's name ends at one of its sixth to ninth bytes; most lines
  // show none there, and are spared the byte-by-byte reading.
  static_assert(kLongestName - kShortestName == 3, "four bytes where a near key's name may end");
  const char* const ends = p + at + kShortestName;
  if (line.size() > at + kLongestName &&
      !(EndsName(ends[0]) || EndsName(ends[1]) || EndsName(ends[2]) || EndsName(ends[3]))) {
    return false;
  }
  std::size_t nameEnd = 0;
  return HasNearKeyShape(p, at, nameEnd) && MayBeNoted(line, at);
}

}  // namespace zp5::check
