// The habits of other formats and editors that zp5 does not share, told
// from a line's bytes alone: characters that look like ASCII or show as
// nothing, UTF-16, keys written with another separator, comments, and the
// ways an output name picks up quotes, comments or another system's paths.
// Pure functions: the line walk decides where each applies.
#ifndef ZP5_CHECK_HABITS_H
#define ZP5_CHECK_HABITS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_codes.h"

namespace zp5::check {

/// A character that a person takes for ASCII or does not see at all.
struct LookalikeChar {
  char32_t codePoint = 0;
  std::size_t size = 0;    ///< its UTF-8 bytes
  bool invisible = false;  ///< shows as nothing or as a blank
  bool blank = false;      ///< shows as a blank
  char ascii = 0;          ///< the ASCII character meant; 0: none (an invisible one is dropped)
  std::string_view name;   ///< "no-break space", "minus sign", "Cyrillic letter"
};

/// The look-alike or invisible character at the start of `text`, if any:
/// "\xc2\xa0x" -> U+00A0 no-break space, invisible; "\xe2\x88\x92" ->
/// U+2212 minus sign, '-'; "\xef\xbc\x95" -> U+FF15 fullwidth digit, '5';
/// "\xd0\xb0" -> U+0430 Cyrillic letter, 'a'. False for ASCII, for other
/// characters and for bytes that are no UTF-8.
bool GetLookalikeChar(std::string_view text, LookalikeChar& found);

/// "U+2212 (minus sign)".
std::string DescribeChar(const LookalikeChar& c);

/// `text` with every look-alike character replaced by its ASCII one and
/// every invisible one dropped (those that show as a blank become a space
/// when `blanksAsSpace`); `changed` tells whether any was.
std::string FoldLookalikes(std::string_view text, bool blanksAsSpace, bool& changed);

enum class Utf16Order : uint8_t { kNone, kLittleEndian, kBigEndian };

/// Whether a file's first bytes are UTF-16 text: a UTF-16 byte order mark
/// ("\xff\xfe", "\xfe\xff"), or ASCII characters each beside a NUL byte
/// ("O\0u\0t\0" little-endian, "\0O\0u\0t" big-endian).
Utf16Order GetUtf16Order(std::string_view firstBytes);

/// True when a skipped line is a comment: its first byte other than a blank
/// is ';' or '#'. "; maxZP5=5", "#minZP5=1", "  ;OutFile=a.c".
inline bool IsCommentLine(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
    ++at;
  }
  return at < line.size() && (line[at] == ';' || line[at] == '#');
}

/// A skipped line that writes a key as another format would: "maxZP5:100",
/// "maxZP5 100", "maxZP5\t100", "maxZP5100", "\"maxZP5\": 100,",
/// "maxZP5: 100", "OutFile: pwm.c", "\"OutFile\": \"pwm.c\",". The key must
/// be exact; the value of a number key must start as a number.
struct SeparatorHabit {
  std::string_view key;    ///< "maxZP5=", with its '='
  std::string line;        ///< the line as zp5 reads it: "maxZP5=100"
  std::string_view habit;  ///< "':' in place of '='", ...
  std::size_t column = 0;  ///< from 0: where the separator stands (or should)
};
bool FindSeparatorHabit(std::string_view line, SeparatorHabit& found);

/// A quick test before FindSeparatorHabit: false when `line` cannot start
/// with a key's name (its first two bytes, after a quote).
inline bool MayHaveSeparatorHabit(std::string_view line) {
  const std::size_t at = !line.empty() && line.front() == '"' ? 1 : 0;
  if (line.size() < at + 2) {
    return false;
  }
  const char a = line[at];
  const char b = line[at + 1];
  return (a == 'O' && b == 'u') || (a == 'C' && b == 'S') || (a == 'm' && (b == 'a' || b == 'i'));
}

/// One thing wrong with an output name, and its fix where one is certain.
struct NameHabit {
  Code code = Code::kOutfileQuoted;
  std::size_t column = 0;  ///< from 0, in the name
  std::string message;
  std::string fix;  ///< prose; empty: none
  /// The name as meant, when that is certain: the fix replaces the whole
  /// name with it.
  bool certain = false;
  std::string meant;
};

/// The habits in an output name (the bytes after "OutFile=", its first
/// ones when `cut`): quotes around it, a comment after a blank, another
/// system's paths, the configuration's own name in other letter case,
/// control bytes or blanks inside. `configName` is the configuration's file
/// name without its folder. `backslashSeparates`: the system takes '\' and
/// a drive letter as parts of a path (Windows).
std::vector<NameHabit> FindNameHabits(std::string_view name, bool cut, std::string_view configName,
                                      bool backslashSeparates);

}  // namespace zp5::check

#endif  // ZP5_CHECK_HABITS_H
