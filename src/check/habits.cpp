// Other formats' and editors' habits, told from a line's bytes.
#include "check/habits.h"

#include <algorithm>
#include <array>

#include "config_scans.h"
#include "host.h"
#include "program_state.h"
#include "utf8.h"

namespace zp5::check {

namespace {

// One row of the table that GetLookalikeChar searches by code point. In the table, a row with an
// ASCII character is never blank, and the rows marked blank all have ascii 0, so such a character
// counts as invisible and as a blank at once. The names are string literals, so views of them stay
// valid for the whole run.
struct CharRow {
  char32_t codePoint;
  char ascii;  // 0: invisible, dropped
  bool blank;  // shows as a blank
  std::string_view name;
};

// The characters that show as nothing or as a blank, and the dashes and
// quotes that pass for ASCII ones. Fullwidth forms and the Cyrillic and
// Greek letters that look like Latin ones are told apart below.
constexpr std::array<CharRow, 33> kChars = {{
    {0x00a0, 0, true, "no-break space"},
    {0x00ad, 0, false, "soft hyphen"},
    {0x2002, 0, true, "en space"},
    {0x2003, 0, true, "em space"},
    {0x2007, 0, true, "figure space"},
    {0x2008, 0, true, "punctuation space"},
    {0x2009, 0, true, "thin space"},
    {0x200a, 0, true, "hair space"},
    {0x200b, 0, false, "zero-width space"},
    {0x200c, 0, false, "zero-width non-joiner"},
    {0x200d, 0, false, "zero-width joiner"},
    {0x200e, 0, false, "left-to-right mark"},
    {0x200f, 0, false, "right-to-left mark"},
    {0x202f, 0, true, "narrow no-break space"},
    {0x2060, 0, false, "word joiner"},
    {0x3000, 0, true, "ideographic space"},
    {0xfeff, 0, false, "byte order mark"},
    {0x2010, '-', false, "hyphen"},
    {0x2011, '-', false, "non-breaking hyphen"},
    {0x2012, '-', false, "figure dash"},
    {0x2013, '-', false, "en dash"},
    {0x2014, '-', false, "em dash"},
    {0x2212, '-', false, "minus sign"},
    {0xfe63, '-', false, "small hyphen-minus"},
    {0x2018, '\'', false, "left single quotation mark"},
    {0x2019, '\'', false, "right single quotation mark"},
    {0x201c, '"', false, "left double quotation mark"},
    {0x201d, '"', false, "right double quotation mark"},
    {0x2024, '.', false, "one dot leader"},
    {0xfe52, '.', false, "small full stop"},
    {0x2215, '/', false, "division slash"},
    {0x2044, '/', false, "fraction slash"},
    {0x29f8, '/', false, "big solidus"},
}};

// Cyrillic and Greek letters drawn like Latin ones, as pairs of code point
// and letter.
constexpr std::array<char32_t, 22> kCyrillic = {
    0x0410, 0x0412, 0x0415, 0x041a, 0x041c, 0x041d, 0x041e, 0x0420, 0x0421, 0x0422, 0x0425,
    0x0430, 0x0443, 0x0435, 0x043e, 0x0440, 0x0441, 0x0445, 0x0456, 0x0405, 0x0406, 0x0458};
// Read by the same index as kCyrillic, so the two must keep the same length and order: the 13th
// code point, U+0443, gives the 13th letter, 'y'.
constexpr std::string_view kCyrillicAscii = "ABEKMHOPCTXayeopcxiSIj";
constexpr std::array<char32_t, 17> kGreek = {0x0391, 0x0392, 0x0395, 0x0396, 0x0397, 0x0399,
                                             0x039a, 0x039c, 0x039d, 0x039f, 0x03a1, 0x03a4,
                                             0x03a5, 0x03a7, 0x03bf, 0x03bd, 0x03b1};
// Parallel to kGreek in the same way: a code point added there needs its letter at the same place
// here, or the letters after it shift.
constexpr std::string_view kGreekAscii = "ABEZHIKMNOPTYXova";

// Joins the payload bits of one UTF-8 sequence. It checks nothing itself: `text` must hold at
// least `size` bytes, with `size` from GetUtf8Length. Three bytes e2 88 92 give 0x2000 | 0x200 |
// 0x12 = 0x2212, the minus sign.
char32_t DecodeUtf8(std::string_view text, std::size_t size) {
  const auto byte = [&](std::size_t i) {
    // Through unsigned char first: where char is signed, a byte such as 0xe2 would otherwise widen
    // to a huge value.
    return static_cast<char32_t>(static_cast<unsigned char>(text[i]));
  };
  switch (size) {
    case 1:
      return byte(0);
    case 2:
      return ((byte(0) & 0x1f) << 6) | (byte(1) & 0x3f);
    case 3:
      return ((byte(0) & 0x0f) << 12) | ((byte(1) & 0x3f) << 6) | (byte(2) & 0x3f);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3f) << 12) | ((byte(2) & 0x3f) << 6) |
             (byte(3) & 0x3f);
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Looks at one byte, so it accepts the beginning of a number and not a whole one: "-x" passes too.
bool IsNumberStart(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

// Changes ASCII letters alone and ignores the locale, so bytes of a UTF-8 sequence come back as
// they are.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads as many bytes of `b` as `a`
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

// The first control byte, invisible character or blank inside `name` (not
// at its ends), with what it is: "a blank", "a control byte", "U+00A0 (...)".
bool FindStrangeChar(std::string_view name, std::size_t& at, std::string& what) {
  // Stops at the first match. Control bytes and invisible characters count wherever they stand,
  // while a plain space counts only with a byte on both sides of it.
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    LookalikeChar c;
    // `c` may be filled in even when the call returns false, so the return value has to be tested
    // before `c.invisible`.
    const bool invisible = GetLookalikeChar(name.substr(i), c) && c.invisible;
    const bool inside = i != 0 && i + 1 < name.size();
    if (byte < 0x20 || byte == 0x7f || invisible || (inside && IsBlank(name[i]))) {
      at = i;
      // The order of the tests matters: a tab is below 0x20 as well, and is called a blank here
      // before the control byte case is reached.
      what = invisible          ? DescribeChar(c)
             : IsBlank(name[i]) ? std::string("a blank")
                                : std::string("a control byte");
      return true;
    }
  }
  return false;
}

// The typographic quotes a word processor puts around a name, as UTF-8:
// “ ” „ ‘ ’ ‚ « » ‹ ›.
constexpr std::array<std::string_view, 10> kTypographicQuotes = {
    "\xe2\x80\x9c", "\xe2\x80\x9d", "\xe2\x80\x9e", "\xe2\x80\x98", "\xe2\x80\x99",
    "\xe2\x80\x9a", "\xc2\xab",     "\xc2\xbb",     "\xe2\x80\xb9", "\xe2\x80\xba"};

// The typographic quote `text` starts with (`atEnd`: ends with); empty: none.
std::string_view TypographicQuoteAt(std::string_view text, bool atEnd) {
  const auto found =
      std::find_if(kTypographicQuotes.begin(), kTypographicQuotes.end(), [&](std::string_view q) {
        // Strictly longer than the quote, so a text that is nothing but one quote mark does not
        // count as quoted. It also keeps the subtraction in the `atEnd` case from wrapping.
        return text.size() > q.size() &&
               (atEnd ? text.substr(text.size() - q.size()) : text.substr(0, q.size())) == q;
      });
  return found != kTypographicQuotes.end() ? *found : std::string_view();
}

// `name` with each look-alike dot or slash made the ASCII one.
std::string FoldDotsAndSlashes(const std::string& name) {
  std::string folded;
  for (std::size_t i = 0; i < name.size(); ++i) {
    LookalikeChar c;
    // Only dots and slashes are folded, since they decide the folders and the extension. A
    // Cyrillic letter or a long dash stays in the name as written.
    if (GetLookalikeChar(std::string_view(name).substr(i), c) &&
        (c.ascii == '.' || c.ascii == '/')) {
      folded += c.ascii;
      // The loop's own ++i takes the last byte: for the three bytes of U+2024, i moves by 2 here
      // and by 1 there.
      i += c.size - 1;
    } else {
      folded += name[i];
    }
  }
  return folded;
}

// The result is a view into the same bytes, which lets FindNameHabits work out columns by
// subtracting data pointers. A text of blanks alone becomes empty.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

// Tries the table first, then the fullwidth range, then the Cyrillic and Greek letters. On false,
// `found` is either untouched or holds just the code point and size of a character that resembles
// nothing here, so callers must go by the return value.
bool GetLookalikeChar(std::string_view text, LookalikeChar& found) {
  const std::size_t size = GetUtf8Length(text);
  if (size < 2) {
    return false;
  }
  const char32_t cp = DecodeUtf8(text, size);
  // Resets each field, so a LookalikeChar used again in a loop keeps nothing from an earlier
  // character.
  found = {cp, size, false, false, 0, {}};
  const auto* row = std::find_if(kChars.begin(), kChars.end(),
                                 [cp](const CharRow& r) { return r.codePoint == cp; });
  if (row != kChars.end()) {
    const CharRow& known = *row;
    // A row without an ASCII counterpart is by definition one that is not seen, blanks included:
    // the no-break space gets both invisible and blank.
    found.invisible = known.ascii == 0;
    found.blank = known.blank;
    found.ascii = known.ascii;
    found.name = known.name;
    return true;
  }
  if (cp >= 0xff01 && cp <= 0xff5e) {  // the fullwidth forms of '!' to '~'
    // The fullwidth forms follow the order of ASCII: U+FF15 is 0x14 past U+FF01, and '!' + 0x14 is
    // '5'.
    found.ascii = static_cast<char>(cp - 0xff01 + '!');
    // Setting bit 0x20 maps both letter cases to lower case, so one range test serves for both.
    // '@' and '[' become '`' and '{', which fall just outside it.
    found.name = found.ascii >= '0' && found.ascii <= '9'                     ? "fullwidth digit"
                 : (found.ascii | 0x20) >= 'a' && (found.ascii | 0x20) <= 'z' ? "fullwidth letter"
                                                                              : "fullwidth sign";
    return true;
  }
  if (const auto* at = std::find(kCyrillic.begin(), kCyrillic.end(), cp); at != kCyrillic.end()) {
    found.ascii = kCyrillicAscii[static_cast<std::size_t>(at - kCyrillic.begin())];
    found.name = "Cyrillic letter";
    return true;
  }
  if (const auto* at = std::find(kGreek.begin(), kGreek.end(), cp); at != kGreek.end()) {
    found.ascii = kGreekAscii[static_cast<std::size_t>(at - kGreek.begin())];
    found.name = "Greek letter";
    return true;
  }
  return false;
}

std::string DescribeChar(const LookalikeChar& c) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string hex;
  // Puts the lowest hex digit in first and goes on until the value is used up and there are at
  // least four digits: 0xa0 gives "0", "A0", "0A0", "00A0".
  for (char32_t cp = c.codePoint; cp != 0 || hex.size() < 4; cp >>= 4) {
    hex.insert(hex.begin(), kHex[cp & 0xf]);
  }
  std::string text = "U+" + hex + " (" + std::string(c.name);
  // An invisible character has no ASCII counterpart to show, so its description ends after the
  // name.
  if (c.ascii != 0) {
    text += std::string(", like '") + c.ascii + "'";
  }
  return text + ")";
}

// Builds a new string, in which offsets no longer match those of `text` once a character of
// several bytes was replaced or dropped. `changed` is reset here, so its value on entry plays no
// part.
std::string FoldLookalikes(std::string_view text, bool blanksAsSpace, bool& changed) {
  std::string folded;
  changed = false;
  for (std::size_t i = 0; i < text.size();) {
    LookalikeChar c;
    if (GetLookalikeChar(text.substr(i), c)) {
      changed = true;
      if (c.ascii != 0) {
        folded += c.ascii;
      } else if (blanksAsSpace && c.blank) {
        // Without `blanksAsSpace` a no-break space vanishes like a zero-width one, so
        // "\xc2\xa0maxZP5=100" folds to a line that starts with its key.
        folded += ' ';
      }
      i += c.size;
    } else {
      // A byte that begins no look-alike is copied alone, and the search goes on at the byte after
      // it.
      folded += text[i++];
    }
  }
  return folded;
}

// A byte order mark decides at once, even in a file of two bytes. Without one, the first eight
// bytes have to show the pattern.
Utf16Order GetUtf16Order(std::string_view first) {
  if (first.substr(0, 2) == "\xff\xfe") {
    return Utf16Order::kLittleEndian;
  }
  if (first.substr(0, 2) == "\xfe\xff") {
    return Utf16Order::kBigEndian;
  }
  // Four ASCII characters, each with a NUL byte on the same side.
  if (first.size() < 8) {
    return Utf16Order::kNone;
  }
  // Both orders start as possible and each pair of bytes can rule them out. No pair fits both, as
  // each order wants its NUL on the other side, so at most one is left.
  bool little = true;
  bool big = true;
  for (std::size_t i = 0; i < 8; i += 2) {
    const auto a = static_cast<unsigned char>(first[i]);
    const auto b = static_cast<unsigned char>(first[i + 1]);
    little = little && a != 0 && a < 0x80 && b == 0;
    big = big && a == 0 && b != 0 && b < 0x80;
  }
  return little ? Utf16Order::kLittleEndian : big ? Utf16Order::kBigEndian : Utf16Order::kNone;
}

// Tells how a line would read with '=' as its separator. It matches a key's exact name at the
// start of the line, after an optional quote, then finds what stands in the separator's place, and
// last cleans the value and checks that it is plausible. `found` is written only on success.
bool FindSeparatorHabit(std::string_view line, SeparatorHabit& found) {
  static constexpr std::array<std::string_view, 4> kKeys = {kOutFileKey, kCStringKey, kMaxKey,
                                                            kMinKey};
  const bool quoted = !line.empty() && line.front() == '"';
  std::string_view rest = line.substr(quoted ? 1 : 0);
  if (!MayHaveSeparatorHabit(line)) {
    return false;
  }
  for (const std::string_view key : kKeys) {
    // The name without its '=', since that is the very byte such a line lacks or has elsewhere.
    const std::string_view name = key.substr(0, key.size() - 1);
    if (rest.substr(0, name.size()) != name) {
      continue;
    }
    const bool number = key == kMaxKey || key == kMinKey;
    std::string_view after = rest.substr(name.size());
    if (quoted) {
      // An opening quote needs its closing one right after the name, so "\"maxZP5x\": 1" is no
      // key.
      if (after.empty() || after.front() != '"') {
        return false;
      }
      after.remove_prefix(1);
    }
    // Taken before any trimming, while `after` still begins at the separator: "maxZP5: 100" has 11
    // bytes with 5 left after the name, so the column is 6.
    const std::size_t column = line.size() - after.size();
    std::string_view habit;
    const std::string_view value = TrimBlanks(after);
    if (!after.empty() && after.front() == '=') {
      return false;  // a key zp5 reads, or near-key's "white space before '='"
    }
    // The colon must be the first byte other than a blank. In "OutFile a:b" it belongs to the
    // value, and the line is judged by the white space instead.
    const std::size_t colon = after.find_first_not_of(" \t");
    if (colon != std::string_view::npos && after[colon] == ':') {
      habit = quoted ? "JSON's '\": '" : colon == 0 ? "':'" : "white space and ':'";
      after = TrimBlanks(after.substr(colon + 1));
    } else if (!after.empty() && IsBlank(after.front())) {
      habit = after.front() == '\t' ? "a tab" : "white space";
      after = value;
    } else if (number && !after.empty() && IsNumberStart(after.front())) {
      // "maxZP5100": only a number can follow its key directly, because letters after "OutFile"
      // may simply make a longer word.
      habit = "nothing";
    } else {
      return false;
    }
    // The comma that ends a JSON member goes before the quotes do: "\"pwm.c\"," becomes
    // "\"pwm.c\"" and then "pwm.c".
    if (quoted && !after.empty() && after.back() == ',') {
      after = TrimBlanks(after.substr(0, after.size() - 1));
    }
    if (!after.empty() && after.back() == ',' && number) {
      // No number ends in a comma, so it is dropped without a quoted key too: "maxZP5: 100," gives
      // 100. An unquoted name keeps its comma here.
      after = TrimBlanks(after.substr(0, after.size() - 1));
    }
    if (after.size() >= 2 && after.front() == '"' && after.back() == '"') {
      after = after.substr(1, after.size() - 2);
    }
    // Keeps prose from passing as a key. A number key needs a value that starts like a number. A
    // text key with just white space after it needs a value with a dot and no blanks, so "OutFile
    // pwm.c" passes; a colon or a quoted key is evidence enough without that.
    if (after.empty() || (number && !IsNumberStart(after.front())) ||
        (!number && habit != "':'" && habit != "white space and ':'" && !quoted &&
         (after.find_first_of(" \t") != std::string_view::npos ||
          after.find('.') == std::string_view::npos))) {
      return false;  // "maxZP5 is the upper end", "OutFile name", "CString x"
    }
    found.key = key;
    // The key already ends with '=', so "\"OutFile\": \"pwm.c\"," comes out as "OutFile=pwm.c".
    found.line = std::string(key) + std::string(after);
    found.habit = habit;
    found.column = column;
    return true;
  }
  return false;
}

namespace {

// A comment after a blank ("pwm.c ; generated"): the name meant ends before
// the blanks. Returns whether one was found.
bool TakeOffComment(std::string_view& meant, std::vector<NameHabit>& habits) {
  // Only the first mark is looked at, and it needs a blank before it: "a#b.c" is a plain name, and
  // a name that begins with '#' is left alone.
  const std::size_t mark = meant.find_first_of(";#");
  if (mark == std::string_view::npos || mark == 0 || !IsBlank(meant[mark - 1])) {
    return false;
  }
  // Walks back over the blanks: in "pwm.c ; generated" the mark is at 6 and the name ends at 5.
  // With nothing but blanks before the mark, `meant` becomes empty, and FindNameHabits then offers
  // no fix.
  std::size_t blank = mark;
  while (blank > 0 && IsBlank(meant[blank - 1])) {
    --blank;
  }
  habits.push_back({Code::kOutfileComment,
                    blank,
                    "zp5 reads no comment here: '" + std::string(meant.substr(mark)) +
                        "' and the blanks before it are part of the output name",
                    "",
                    false,
                    {}});
  meant = meant.substr(0, blank);
  return true;
}

// Backslashes or a drive letter, where '\\' separates no folders: returns the
// name with '/' for each '\\' and clears certain for a drive letter.
std::string WithSlashes(std::string_view name, std::string_view meant, bool backslashSeparates,
                        bool& certain, std::vector<NameHabit>& habits) {
  // Asks for a slash of either kind after the colon, so "C:\\a.c" and "C:/a.c" are drives and
  // "C:a.c" is not.
  const bool drive = meant.size() >= 3 && ((meant[0] | 0x20) >= 'a' && (meant[0] | 0x20) <= 'z') &&
                     meant[1] == ':' && (meant[2] == '\\' || meant[2] == '/');
  const std::size_t backslash = meant.find('\\');
  std::string slashed(meant);
  // With nothing to report the name is returned as it is. On a system where '\\' separates folders
  // this is the case for any name.
  if (backslashSeparates || (!drive && backslash == std::string_view::npos)) {
    return slashed;
  }
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  habits.push_back(
      {Code::kOutfileWindowsPath,
       static_cast<std::size_t>(meant.data() - name.data()) + (drive ? 0 : backslash),
       drive ? std::string("a drive letter names no folder on this system: zp5 creates a "
                           "file named ") +
                   std::string(meant) + " in the configuration's folder"
             : std::string("'\\' separates no folders on this system: zp5 creates one file "
                           "named ") +
                   std::string(meant),
       drive ? "name the output relative to the configuration's folder" : "",
       false,
       {}});
  // Only ever lowers the flag: a name already uncertain stays so. A plain '\\' has an obvious
  // replacement, but nothing tells which folder here a drive stands for.
  certain = certain && !drive;
  return slashed;
}

}  // namespace

// Peels the name in layers, each step working on what the one before left in `meant`, and writes
// the fixes last, when the final name is known. Without backslash folders, "\"out\\pwm.c\" ; note"
// loses its comment, then its quotes, then its backslash; the three habits all get the fix
// "OutFile=out/pwm.c". `meant` stays a view into `name`, which the columns depend on.
std::vector<NameHabit> FindNameHabits(std::string_view name, bool cut, std::string_view configName,
                                      bool backslashSeparates) {
  std::vector<NameHabit> habits;
  // The name as meant: the comment, the blanks and the quotes taken off.
  std::string_view meant = name;
  // A name that was cut goes on past the bytes given, so replacing it could lose its end.
  bool certain = !cut;
  // "OutFile==pwm.c", "OutFile=>pwm.c": the rest of another format's
  // separator begins the name.
  if (meant.size() > 1 && (meant.front() == '=' || meant.front() == '>') &&
      TrimBlanks(meant.substr(1)).find_first_of("=>") != 0 &&
      !TrimBlanks(meant.substr(1)).empty()) {
    habits.push_back({Code::kOutfilePunctuation,
                      0,
                      "'=" + std::string(1, meant.front()) +
                          "' is no separator of zp5's: the output name starts with '" +
                          std::string(1, meant.front()) + "', and zp5 creates a file named " +
                          std::string(name),
                      "",
                      false,
                      {}});
    meant.remove_prefix(1);
  }
  if (TakeOffComment(meant, habits)) {
    certain = true;  // the rest is no part of the name, however long
  }
  std::string_view trimmed = TrimBlanks(meant);
  // "pwm.c,", "pwm.c;", "pwm.c:": the punctuation of a sentence or a list
  // (not a drive's "C:").
  const auto endsInPunctuation = [](std::string_view text) {
    // At least one byte always remains, so a name of punctuation alone is not stripped to nothing.
    // The test for "C:" runs again at each step: "C:;" loses its ';' and stops there.
    return text.size() > 1 && (text.back() == ',' || text.back() == ';' || text.back() == ':') &&
           !(text.size() == 2 && text.back() == ':');
  };
  if (endsInPunctuation(trimmed)) {
    std::string_view stripped = trimmed;
    while (endsInPunctuation(stripped)) {
      stripped.remove_suffix(1);
    }
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) of
    // "..." + std::string.
    std::string message(1, '\'');
    message.append(trimmed.substr(stripped.size()))
        .append("' ends the output name: zp5 creates a file named ")
        .append(trimmed);
    habits.push_back({Code::kOutfilePunctuation,
                      static_cast<std::size_t>(stripped.data() - name.data()) + stripped.size(),
                      std::move(message),
                      "",
                      false,
                      {}});
    // Trimmed again, because the punctuation can have blanks before it: "pwm.c ," leaves "pwm.c ".
    // It is done before the quotes are looked at, so that "\"pwm.c\"," is seen as a quoted name.
    trimmed = TrimBlanks(stripped);
    meant = trimmed;
  }
  // Two bytes at least, or a single quote mark would count as its own partner.
  if (trimmed.size() >= 2 && (trimmed.front() == '"' || trimmed.front() == '\'') &&
      trimmed.back() == trimmed.front()) {
    habits.push_back({Code::kOutfileQuoted,
                      static_cast<std::size_t>(trimmed.data() - name.data()),
                      std::string("zp5 takes the quotes as part of the output name: it creates a "
                                  "file named ") +
                          std::string(trimmed),
                      "",
                      false,
                      {}});
    meant = trimmed.substr(1, trimmed.size() - 2);
  } else if (const std::string_view open = TypographicQuoteAt(trimmed, false),
             close = TypographicQuoteAt(trimmed, true);
             (!open.empty() || !close.empty()) && trimmed.size() > open.size() + close.size()) {
    // One typographic quote at either end is enough. The column points at the opening one, or at
    // the closing one when it stands alone.
    habits.push_back({Code::kOutfileQuoted,
                      static_cast<std::size_t>(trimmed.data() - name.data()) +
                          (open.empty() ? trimmed.size() - close.size() : 0),
                      std::string("zp5 takes the typographic quotes as part of the output name: "
                                  "it creates a file named ") +
                          std::string(trimmed),
                      "",
                      false,
                      {}});
    meant = trimmed.substr(open.size(), trimmed.size() - open.size() - close.size());
  } else if (!habits.empty()) {
    // Blanks at the ends are dropped here only if another habit was found. Alone they are no habit
    // of this function: LineChecker::CheckOutFileSpace reports them.
    meant = trimmed;
  }
  // A dot or a slash that only looks like one, by code point.
  for (std::size_t i = 0; i < meant.size(); ++i) {
    LookalikeChar c;
    if (GetLookalikeChar(meant.substr(i), c) && (c.ascii == '.' || c.ascii == '/')) {
      habits.push_back({Code::kOutfileLookalike,
                        static_cast<std::size_t>(meant.data() - name.data()) + i,
                        DescribeChar(c) +
                            " in the output name: zp5 creates a file whose name "
                            "holds it, not a '" +
                            std::string(1, c.ascii) + "'",
                        "",
                        false,
                        {}});
      // One finding is enough for the name, because FoldDotsAndSlashes replaces every such dot and
      // slash in the fixed name.
      break;
    }
  }
  // WithSlashes runs first and may clear `certain` and add a habit. The folding then works on its
  // result, so the comparison with the configuration's name sees plain dots and slashes.
  const std::string slashed =
      FoldDotsAndSlashes(WithSlashes(name, meant, backslashSeparates, certain, habits));
  const std::string_view plain = WithoutDotSlash(slashed);
  // Both the standard name and the one in use are compared. An exact match is left out, as it does
  // not differ in letter case.
  if ((EqualsIgnoringCase(plain, IniFileName) && plain != IniFileName) ||
      (EqualsIgnoringCase(plain, configName) && plain != configName)) {
    habits.push_back({Code::kOutfileConfigCase,
                      static_cast<std::size_t>(meant.data() - name.data()),
                      std::string("this name differs from the configuration's only in letter "
                                  "case: where names ignore case (Windows, macOS) it is the "
                                  "configuration itself, and zp5 refuses it"),
                      "name another file",
                      false,
                      {}});
    // Changing quotes or slashes cannot help here: the output needs a different name, and that is
    // for the user to choose. No habit of this name gets an automatic fix.
    certain = false;
  }
  std::size_t at = 0;
  std::string what;
  if (FindStrangeChar(meant, at, what)) {
    habits.push_back({Code::kOutfileStrangeChar,
                      static_cast<std::size_t>(meant.data() - name.data()) + at,
                      "the output name holds " + what + ", which few tools take in a file name",
                      "",
                      false,
                      {}});
    // What was meant in place of such a byte is unknown, so the fixes of the other habits are held
    // back too.
    certain = false;
  }
  // Every habit with a certain fix replaces the name with the one meant.
  if (certain && !meant.empty()) {
    // All of these get the same complete name, not just their own correction, because
    // LineChecker::CheckNameHabits turns each certain habit into an edit of the whole value.
    // Applying any one of them therefore settles them all.
    for (NameHabit& habit : habits) {
      if (habit.code == Code::kOutfileComment || habit.code == Code::kOutfileQuoted ||
          habit.code == Code::kOutfileWindowsPath || habit.code == Code::kOutfilePunctuation ||
          habit.code == Code::kOutfileLookalike) {
        habit.certain = true;
        habit.meant = slashed;
        habit.fix = "write 'OutFile=" + slashed + "'";
      }
    }
  }
  return habits;
}

}  // namespace zp5::check
