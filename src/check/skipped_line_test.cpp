// The skipped-line test: the cheap tests first, each a superset of what the
// checks it stands for look at.
#include "check/skipped_line_test.h"

#include <cstdint>
#include <cstring>

#include "check/line_checker.h"

namespace zp5::check {

namespace {

// The first bytes in which a byte beyond ASCII may hide a key: a byte order
// mark (files joined), a look-alike or invisible character; blanks, the
// key (a fullwidth name takes 21 bytes) and its '='.
constexpr std::size_t kHiddenKeyBytes = 32;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool HasByteBeyondAscii(std::string_view text) {
  constexpr uint64_t kHighBits = 0x8080808080808080;
  uint64_t bits = 0;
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

}  // namespace

bool WantsSkippedLine(std::string_view line) {
  if (HasByteBeyondAscii(line.substr(0, kHiddenKeyBytes))) {
    return true;
  }
  // The line ends with its LF, which is no blank: every index below is in it.
  std::size_t at = 0;
  while (IsBlank(line[at])) {
    ++at;
  }
  // A key, or a key's name as another format writes it (after blanks, in
  // quotes, with ':' or a blank for '='): its first two bytes.
  const std::size_t name = line[at] == '"' ? at + 1 : at;
  const char a = line[name];
  if ((a == 'O' && line[name + 1] == 'u') || (a == 'C' && line[name + 1] == 'S') ||
      (a == 'm' && (line[name + 1] == 'a' || line[name + 1] == 'i'))) {
    return true;
  }
  // "; zp5-check: allow ...": after blanks and comment marks.
  std::size_t words = at;
  while (line[words] == ';' || line[words] == '#' || line[words] == '/') {
    ++words;
  }
  while (IsBlank(line[words])) {
    ++words;
  }
  if (line[words] == 'z' && StartsWithAllowWords(line.substr(words))) {
    return true;
  }
  // A near key, its own quick tests first (the name's length, then the '=').
  return HoldsNearKey(line);
}

}  // namespace zp5::check
