// The skipped-line search: the cheap tests first, each a superset of what
// the checks it stands for look at. It runs on every line zp5 would skip,
// so it reads a few bytes of most lines and stops.
#include "check/skipped_line_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <numeric>

#include "check/line_checker.h"
#include "compiler.h"
#include "config_scans.h"
#include "cpu_features.h"

#ifdef ZP5_HAVE_SSE2
#include <emmintrin.h>
#endif
#ifdef ZP5_HAVE_AVX2
#include <immintrin.h>
#endif

namespace zp5::check {

namespace {

// A near key's name has five to eight bytes (line_checker.cpp).
constexpr std::size_t kShortestName = 5;
constexpr std::size_t kLongestName = 8;

ZP5_ALWAYS_INLINE bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The keys' first two bytes tell them apart, and from every line that is no
// key's: "Ou", "CS", "ma", "mi". The two range keys share their first byte.
constexpr char kOutFileFirst = kOutFileKey[0];
constexpr char kCStringFirst = kCStringKey[0];
constexpr char kRangeFirst = kMaxKey[0];
static_assert(kMinKey[0] == kRangeFirst && kMaxKey[1] != kMinKey[1] &&
                  kOutFileFirst != kCStringFirst && kOutFileFirst != kRangeFirst &&
                  kCStringFirst != kRangeFirst,
              "the keys are told apart by their first two bytes, the range keys by their second");

// Whether the line at `p` starts with a key's first two bytes (a key, or the
// start of one).
ZP5_ALWAYS_INLINE bool StartsLikeKey(const char* p) {
  return (p[0] == kOutFileFirst && p[1] == kOutFileKey[1]) ||
         (p[0] == kCStringFirst && p[1] == kCStringKey[1]) ||
         (p[0] == kRangeFirst && (p[1] == kMaxKey[1] || p[1] == kMinKey[1]));
}

// Whether the line at `p`, which starts as a key does (StartsLikeKey),
// holds that key's whole name, in its letter case ("maxZP5", then
// anything). The separator check reads only such lines. It reads up to
// kLongestKeyName bytes: a line shorter than that is tested first.
constexpr std::size_t kLongestKeyName =
    std::max({kOutFileKey.size(), kCStringKey.size(), kMaxKey.size(), kMinKey.size()}) - 1;
ZP5_ALWAYS_INLINE bool StartsWithKeyName(const char* p) {
  const auto has = [p](std::string_view key) {
    return std::memcmp(p, key.data(), key.size() - 1) == 0;  // without the '='
  };
  return p[0] == kOutFileFirst   ? has(kOutFileKey)
         : p[0] == kCStringFirst ? has(kCStringKey)
                                 : has(p[1] == kMaxKey[1] ? kMaxKey : kMinKey);
}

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

// Whether the line at `p` may hold, from `at`, a key as HoldsMistypedKey
// reads one: a prefix or a quote first, or a name followed by a blank
// ("Out File=", "maxZP5 := 1", "CString const") or a ':' ("OutFlie: a.c").
// A name and '=' right after it is the near-key check's.
ZP5_ALWAYS_INLINE bool MayBeMistypedKey(const char* p, std::size_t at) {
  const char c = p[at];
  if (c == 'e' || c == 's' || c == 'E' || c == 'S' || c == '-' || c == '$' || c == '"' ||
      c == '\'') {
    return true;
  }
  std::size_t end = at;
  while (end - at <= kLongestName && !EndsName(p[end]) && p[end] != ':') {
    ++end;
  }
  return end != at && end - at <= kLongestName && (IsBlank(p[end]) || p[end] == ':');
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

// What a byte tells GlanceAt, one bit each.
enum : uint8_t {
  kCommentMark = 1,    // ';' '#': a comment starts
  kAskFirst = 2,       // a line starting so is left to WantsSkippedLine (below)
  kKeyFirst = 4,       // 'O' 'C' 'm': a key's first byte (StartsLikeKey)
  kEndsNameAlone = 8,  // '=' CR LF: ends a name, and is no blank
  kBlankByte = 16,     // ' ' '\t'
  kBlankOrZ = 32,      // ' ' '\t' 'z': the allow-comment words may follow
};

// A line left to WantsSkippedLine by its first byte: blanks or a quote
// first, the allow-comment words without a comment mark ('/', 'z'), or a
// byte beyond ASCII.
constexpr std::array<uint8_t, 256> kByteFlags = [] {
  std::array<uint8_t, 256> flags{};
  const auto add = [&flags](std::initializer_list<char> bytes, uint8_t flag) {
    for (const char c : bytes) {
      flags[static_cast<unsigned char>(c)] |= flag;
    }
  };
  for (std::size_t c = 0x80; c < 256; ++c) {
    flags[c] |= kAskFirst;
  }
  // '\'', 'e', 'E', 's', '-', '$': a quoted key, "export ", "set ", "- ",
  // "$" before one (HoldsMistypedKey, which folds a prefix's case: "EXPORT "
  // and "Export " too; "SET " ends a name at its fourth byte, as "set " does).
  add({' ', '\t', '"', '/', 'z', '\'', 'e', 'E', 's', '-', '$'}, kAskFirst);
  add({';', '#'}, kCommentMark);
  add({kOutFileFirst, kCStringFirst, kRangeFirst}, kKeyFirst);
  add({'=', '\r', '\n'}, kEndsNameAlone);
  add({' ', '\t'}, kBlankByte);
  add({' ', '\t', 'z'}, kBlankOrZ);
  return flags;
}();

ZP5_ALWAYS_INLINE uint8_t FlagsOf(char c) { return kByteFlags[static_cast<unsigned char>(c)]; }

// Whether a byte beyond ASCII stands among the first kHiddenKeyBytes bytes
// of the line at `p` (`size` of them at most). With SSE2 it reads
// kHiddenKeyBytes bytes whatever `size` is: that only sends a line to
// WantsSkippedLine that the exact test would not need.
ZP5_ALWAYS_INLINE bool HasByteBeyondAsciiAt(const char* p, std::size_t size) {
#ifdef ZP5_HAVE_SSE2
  static_assert(kHiddenKeyBytes == 32, "two vectors");
  (void)size;
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  return _mm_movemask_epi8(_mm_or_si128(first, second)) != 0;
#else
  return HasByteBeyondAscii(std::string_view(p, size));
#endif
}

// Where the first byte that ends a name ('=', ':', a blank, CR, LF) stands
// among the first nine of the line at `p`; more than kLongestName when none
// does. With SSE2 any byte
// below '!' ends it too (a control byte then sends the line on to a closer
// look, which the exact test would not need).
ZP5_ALWAYS_INLINE std::size_t FirstNameEnd(const char* p) {
#ifdef ZP5_HAVE_SSE2
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')),
                                                 _mm_cmpeq_epi8(bytes, _mm_set1_epi8(':'))),
                                    _mm_cmplt_epi8(bytes, _mm_set1_epi8('!')));
  const auto mask = static_cast<unsigned>(_mm_movemask_epi8(ends)) | (1u << (kLongestName + 1));
  return static_cast<std::size_t>(std::countr_zero(mask));
#else
  std::size_t end = 0;
  while (end <= kLongestName && !EndsName(p[end]) && p[end] != ':') {
    ++end;
  }
  return end;
#endif
}

ZP5_ALWAYS_INLINE char LowerAscii(char c) { return static_cast<char>(c | 0x20); }

// Whether the line at `p` starts with a key's first two bytes in any letter
// case.
ZP5_ALWAYS_INLINE bool KeyFirstTwoAt(const char* p) {
  const char a = LowerAscii(p[0]);
  const char b = LowerAscii(p[1]);
  return (a == 'o' && b == 'u') || (a == 'c' && b == 's') || (a == 'm' && (b == 'a' || b == 'i'));
}

// The near-key check's quick test of the name of `size` bytes at `p`
// (MayBeNearKeyName, inlined): a key's first two or last two bytes, in any
// letter case.
ZP5_ALWAYS_INLINE bool MayBeKeyNameAt(const char* p, std::size_t size) {
  const char y = LowerAscii(p[size - 2]);
  const char z = p[size - 1] == '5' ? '5' : LowerAscii(p[size - 1]);
  return KeyFirstTwoAt(p) || (y == 'l' && z == 'e') || (y == 'n' && z == 'g') ||
         (y == 'p' && z == '5');
}

// Whether the name of `size` bytes at `p` (five to eight, no byte beyond
// ASCII among them) is a key's one edit away at most, in any letter case,
// as the near-key check compares it (IsNearKeyName). With SSE2 the line's
// first kHiddenKeyBytes bytes are readable, and the name is read as one
// word (x86 stores its first byte lowest) and its capitals folded at once.
ZP5_ALWAYS_INLINE bool IsNearKeyNameAt(const char* p, std::size_t size) {
#ifdef ZP5_HAVE_SSE2
  constexpr uint64_t kOnes = 0x0101010101010101;
  uint64_t name = 0;
  std::memcpy(&name, p, sizeof name);
  name &= ~uint64_t{0} >> (64 - 8 * size);
  // A byte below 0x80 gets its top bit from adding 0x80 - 'A' when it is 'A'
  // or above, from adding 0x80 - 'Z' - 1 when it is above 'Z'; no carry
  // crosses a byte.
  const uint64_t capitals =
      (name + kOnes * (0x80 - 'A')) & ~(name + kOnes * (0x80 - 'Z' - 1)) & (kOnes * 0x80);
  return IsNearKeyName(name | (capitals >> 2), size);
#else
  uint64_t name = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    name |= uint64_t{c >= 'A' && c <= 'Z' ? c | 0x20u : c} << (8 * i);
  }
  return IsNearKeyName(name, size);
#endif
}

// What a glance at a line's first bytes tells of it.
enum class Glance : uint8_t {
  kPassed,  // WantsSkippedLine does not want it
  kWanted,  // it starts with a key, which WantsSkippedLine wants
  kAsk,     // a closer look is needed
};

// A glance at the line from `p` to `end` (the LF last, and with SSE2
// kHiddenKeyBytes readable) by the tests WantsSkippedLine makes first. The
// lines most files hold many of ("; a comment", "Name=value", "Setting=x",
// empty ones) and the key lines are told apart here in a few bytes.
ZP5_ALWAYS_INLINE Glance GlanceAt(const char* p, const char* end) {
  const uint8_t first = FlagsOf(p[0]);
  if ((first & kCommentMark) != 0) {
    // A comment whose second byte ends a name holds no near key, and no
    // allow-comment words unless blanks and a 'z' follow (p[1] is no
    // comment mark, and a blank p[1] is not the LF: p[2] is in the line).
    const uint8_t second = FlagsOf(p[1]);
    return (second & kEndsNameAlone) != 0 ||
                   ((second & kBlankByte) != 0 && (FlagsOf(p[2]) & kBlankOrZ) == 0)
               ? Glance::kPassed
               : Glance::kAsk;
  }
  if ((first & (kAskFirst | kKeyFirst)) != 0) {
    if ((first & kAskFirst) != 0) {
      return Glance::kAsk;
    }
    // A key's name whole: a key, or one with another separator ("maxZP5 1").
    // Its first two bytes alone ("minimum=2", "Output=x") make no key.
    if (StartsLikeKey(p) && StartsWithKeyName(p)) {
      return Glance::kWanted;
    }
  }
  // No blank, quote or allow-comment word first, no byte beyond ASCII among
  // the first ones: only a name of five to eight bytes that may be a key's
  // one edit away ("MaxZP5=", "OutFlie="), or a blank after a shorter
  // piece ("Out File="), can show anything. The first byte ending a name,
  // among the first nine, tells ("Colour=", "x=1", "Offset=3": none).
  const auto size = static_cast<std::size_t>(end - p);
  if (HasByteBeyondAsciiAt(p, size)) {
    return Glance::kAsk;
  }
  const std::size_t nameEnd = FirstNameEnd(p);
  if (nameEnd > kLongestName || p[nameEnd] == '\r' || p[nameEnd] == '\n') {
    return Glance::kPassed;  // no name that ends in time, or no '=' nor blank after it
  }
  if (nameEnd < kShortestName) {
    // "x=1", "id: 3"; "Out File". The near-key check reads a ':' as a
    // byte of the name: one that replaces a key's first or second byte
    // (":utFile=", "O:tFile="), or a later one after a key's first two
    // ("ou:file="), may make a near key.
    if (p[nameEnd] == '=') {
      return Glance::kPassed;
    }
    return p[nameEnd] != ':' || nameEnd < 2 || KeyFirstTwoAt(p) ? Glance::kAsk : Glance::kPassed;
  }
  if (!MayBeKeyNameAt(p, nameEnd)) {
    return Glance::kPassed;
  }
  // A name right before its '=' is a near key's or nothing: "Output=",
  // "MaxSpeed=", "minimum=" are no key's one edit away, and the line holds
  // nothing else the checks read. A blank after the name is looked at.
  return p[nameEnd] != '=' || IsNearKeyNameAt(p, nameEnd) ? Glance::kAsk : Glance::kPassed;
}
static_assert(kShortestName == 5 && kLongestName == 8, "the name ends GlanceAt reads");

}  // namespace

namespace {

// The line from `line` to `end` after a glance that could not tell: whether
// WantsSkippedLine wants it. Apart, so that the search's loop inlines no
// closer look. (No call back into the search: without tail calls, as under
// WebAssembly, a chunk of such lines would take a stack frame each.)
ZP5_NOINLINE bool AskOf(const char* line, const char* end) {
  return WantsSkippedLine(std::string_view(line, static_cast<std::size_t>(end - line)));
}

}  // namespace

namespace {

// Whether the line from `line` to `end` is one the search stops at.
ZP5_ALWAYS_INLINE bool IsWanted(const char* line, const char* end) {
  const Glance glance = GlanceAt(line, end);
  return glance == Glance::kWanted || (glance == Glance::kAsk && AskOf(line, end));
}

// The search one line at a time: a glance at each line.
std::size_t FindWantedLineByLine(const MarkedText& text, std::size_t from) {
  const char* const bytes = text.bytes;
  const uint64_t* const newlines = text.newlines;
  const std::size_t words = (text.size + 63) / 64;
  std::size_t word = from / 64;
  if (word >= words) {
    return from;
  }
  uint64_t marks = newlines[word] & (~uint64_t{0} << (from % 64));
  const char* marked = bytes + word * 64;  // the bytes of `marks`
  const char* line = bytes + from;
  for (;;) {
    while (marks == 0) {
      if (++word == words) {
        return static_cast<std::size_t>(line - bytes);
      }
      marks = newlines[word];
      marked += 64;
    }
    const char* const next = marked + std::countr_zero(marks) + 1;
    marks &= marks - 1;
    if (IsWanted(line, next)) {
      return static_cast<std::size_t>(line - bytes);
    }
    line = next;
  }
}

#ifdef ZP5_HAVE_AVX2

// Where lines are short, a glance at each costs more than a test of a whole
// word of 64 bytes at once: the bytes GlanceAt reads, sorted into classes
// with one bit a byte, tell which line starts of the word it could hand on.
// Those lines alone are glanced at; the others it would pass, and so are
// passed with no work of their own. The test is a superset of what GlanceAt
// does not pass: in doubt a line is glanced at.

// The classes of the table look-up (ClassesOf), one bit each: a class
// holds the bytes whose high half is one of `high` and whose low half one of
// `low` (bit h of each set for the half h).
struct HalvesClass {
  uint8_t bit;
  uint16_t high;
  uint16_t low;
};
enum : uint8_t {
  kClassKeyFirst = 1,   // o c m, either case: a key's first byte
  kClassKeySecond = 2,  // u s a i, either case (and c e q y): a key's second
  kClassTailFirst =
      4,  // l n p, either case (and @ ^ ` | ~ and the backslash): a key's last but one
  kClassTailSecond = 8,    // e g 5, either case (and 0x15 0x17 '7'): a key's last
  kClassEqualsColon = 16,  // '=' ':' (and CR LF): a name ends
  kClassColon = 32,        // ':'
  kClassLookedLow = 64,    // " # $ ' - / ; (and + = ? 2 3 4 7): a line so started is looked at
  kClassLookedHigh = 128,  // e s z (and c j u): the same
};
constexpr uint16_t Halves(std::initializer_list<int> halves) {
  return std::accumulate(halves.begin(), halves.end(), uint16_t{0}, [](uint16_t set, int half) {
    return static_cast<uint16_t>(set | (1u << half));
  });
}
constexpr std::array<HalvesClass, 8> kHalvesClasses = {{
    {kClassKeyFirst, Halves({4, 6}), Halves({0x3, 0xd, 0xf})},
    {kClassKeySecond, Halves({4, 5, 6, 7}), Halves({0x1, 0x3, 0x5, 0x9})},
    {kClassTailFirst, Halves({4, 5, 6, 7}), Halves({0x0, 0xc, 0xe})},
    {kClassTailSecond, Halves({1, 3, 4, 6}), Halves({0x5, 0x7})},
    {kClassEqualsColon, Halves({0, 3}), Halves({0xa, 0xd})},
    {kClassColon, Halves({3}), Halves({0xa})},
    {kClassLookedLow, Halves({2, 3}), Halves({0x2, 0x3, 0x4, 0x7, 0xb, 0xd, 0xf})},
    {kClassLookedHigh, Halves({6, 7}), Halves({0x3, 0x5, 0xa})},
}};

// The look-up table of one half, twice (once for each lane of 16 bytes).
constexpr std::array<uint8_t, 32> HalfTable(bool high) {
  std::array<uint8_t, 32> table{};
  for (const HalvesClass& c : kHalvesClasses) {
    for (std::size_t half = 0; half < 16; ++half) {
      const unsigned set = high ? c.high : c.low;
      if (((set >> half) & 1u) != 0) {
        table[half] = static_cast<uint8_t>(table[half] | c.bit);
        table[half + 16] = static_cast<uint8_t>(table[half + 16] | c.bit);
      }
    }
  }
  return table;
}
constexpr std::array<uint8_t, 32> kHighHalves = HalfTable(true);
constexpr std::array<uint8_t, 32> kLowHalves = HalfTable(false);

// A word's 64 bytes by what GlanceAt reads of them, one bit a byte.
struct WordClasses {
  uint64_t beyondAscii = 0;
  uint64_t blankOrControl = 0;  // a blank, or a control byte other than CR and LF
  uint64_t nameEnds = 0;        // where FirstNameEnd ends a name: '=', ':', a byte below '!'
  uint64_t looked = 0;          // a line starting here is glanced at (a key's first two bytes too)
  uint64_t tails = 0;           // the byte and the next may be a key's last two
};

ZP5_ALWAYS_INLINE ZP5_TARGET_AVX2 uint64_t BitsOf(__m256i bytes, std::size_t half) {
  return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(bytes))} << (32 * half);
}

// The classes of 32 bytes, by the two look-ups.
ZP5_ALWAYS_INLINE ZP5_TARGET_AVX2 __m256i HalvesClassesOf(__m256i v) {
  const __m256i highTable =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kHighHalves.data()));
  const __m256i lowTable = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLowHalves.data()));
  const __m256i halfMask = _mm256_set1_epi8(0x0f);
  return _mm256_and_si256(
      _mm256_shuffle_epi8(lowTable, _mm256_and_si256(v, halfMask)),
      _mm256_shuffle_epi8(highTable, _mm256_and_si256(_mm256_srli_epi16(v, 4), halfMask)));
}

// Bit `bit` of each byte of `classes`, moved to the byte's top bit (a shift
// within 16 bits: the top bit of each byte comes from the same byte).
ZP5_ALWAYS_INLINE ZP5_TARGET_AVX2 __m256i ClassBit(__m256i classes, uint8_t bit) {
  return _mm256_slli_epi16(classes, 7 - std::countr_zero(static_cast<unsigned>(bit)));
}

static_assert(kClassKeySecond == kClassKeyFirst << 1 && kClassTailSecond == kClassTailFirst << 1,
              "a pair's second class one bit above its first");
static_assert(kClassLookedLow == 64 && kClassLookedHigh == 128,
              "the two looked-at classes in the top bits");

ZP5_ALWAYS_INLINE ZP5_TARGET_AVX2 WordClasses ClassesOf(const char* p) {
  WordClasses w;
  for (std::size_t half = 0; half < 2; ++half) {
    const char* const at = p + 32 * half;
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i classes = HalvesClassesOf(v);
    // Each byte's first class bits with the next byte's second ones: a pair.
    const __m256i nextClasses =
        HalvesClassesOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)));
    const __m256i pairs = _mm256_and_si256(classes, _mm256_srli_epi16(nextClasses, 1));
    // Below '!' as FirstNameEnd compares (bytes beyond ASCII too); CR and
    // LF are the bytes below it that the class of '=' and ':' holds (the
    // top bits alone count).
    const __m256i below = _mm256_cmpgt_epi8(_mm256_set1_epi8('!'), v);
    const __m256i endsName = ClassBit(classes, kClassEqualsColon);
    const __m256i blankOrControl = _mm256_andnot_si256(endsName, below);
    w.beyondAscii |= BitsOf(v, half);
    w.blankOrControl |= BitsOf(blankOrControl, half);
    w.nameEnds |= BitsOf(_mm256_or_si256(below, endsName), half);
    // A ':' as a line's first or second byte (one after a key's first two
    // is looked at for those).
    const __m256i colons = ClassBit(_mm256_or_si256(classes, nextClasses), kClassColon);
    // An 'E' ("EXPORT ", "Export "): no class of its own.
    const __m256i capitalE = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('E'));
    w.looked |=
        BitsOf(_mm256_or_si256(
                   _mm256_or_si256(classes, _mm256_slli_epi16(classes, 1)),
                   _mm256_or_si256(_mm256_or_si256(blankOrControl, colons),
                                   _mm256_or_si256(capitalE, ClassBit(pairs, kClassKeyFirst)))),
               half);
    w.tails |= BitsOf(ClassBit(pairs, kClassTailFirst), half);
  }
  return w;
}

// Bit i: bit i + k of the 128 bits `low`, then `high`.
ZP5_ALWAYS_INLINE uint64_t From(uint64_t low, uint64_t high, unsigned k) {
  return (low >> k) | (high << (64 - k));
}

// Bit i: whether any of bits i to i + k - 1 of `low`, then `high`, is set
// (k from 1 to 5).
ZP5_ALWAYS_INLINE uint64_t AnyOfNext(uint64_t low, uint64_t high, unsigned k) {
  uint64_t any = low;
  for (unsigned i = 1; i < k; ++i) {
    any |= From(low, high, i);
  }
  return any;
}

// The line starts of a word that GlanceAt may not pass, from the classes of
// the word and of the next one (a glance reads up to kHiddenKeyBytes bytes).
ZP5_ALWAYS_INLINE uint64_t MayBeLookedAt(const WordClasses& w, const WordClasses& next) {
  // The first byte: blanks, quotes, comment marks, a prefix's first letter,
  // a control byte, a ':'; a key's first two bytes, a ':' second.
  uint64_t starts = w.looked;
  // A byte beyond ASCII among the first kHiddenKeyBytes.
  static_assert(kHiddenKeyBytes == 32, "five doublings");
  if ((w.beyondAscii | next.beyondAscii) != 0) [[unlikely]] {
    uint64_t low = w.beyondAscii;
    uint64_t high = next.beyondAscii;
    for (unsigned k = 1; k < kHiddenKeyBytes; k *= 2) {
      low |= From(low, high, k);
      high |= high >> k;
    }
    starts |= low;
  }
  // A name shorter than kShortestName that a blank or a control byte ends.
  if ((w.blankOrControl | next.blankOrControl) != 0) {
    starts |= AnyOfNext(w.blankOrControl, next.blankOrControl, kShortestName);
  }
  // A name of kShortestName to kLongestName bytes whose last two bytes may
  // be a key's: such a pair at the name's end, the third to sixth byte, and
  // no end of a name among the first kShortestName bytes.
  const uint64_t tails = w.tails;
  const uint64_t nextTails = next.tails;
  if ((tails | nextTails) != 0) {
    uint64_t atEnd = 0;
    for (unsigned k = kShortestName - 2; k <= kLongestName - 2; ++k) {
      atEnd |= From(tails, nextTails, k);
    }
    starts |= atEnd & ~AnyOfNext(w.nameEnds, next.nameEnds, kShortestName);
  }
  return starts;
}

// The line that ends at the first LF from bytes[at] on, if there is one.
ZP5_ALWAYS_INLINE const char* LineEndFrom(const MarkedText& text, std::size_t at) {
  const std::size_t words = (text.size + 63) / 64;
  std::size_t word = at / 64;
  uint64_t marks = text.newlines[word] & (~uint64_t{0} << (at % 64));
  while (marks == 0) {
    if (++word == words) {
      return nullptr;
    }
    marks = text.newlines[word];
  }
  return text.bytes + word * 64 + std::countr_zero(marks) + 1;
}

// A word with this many line ends or more is tested whole.
constexpr int kDenseLines = 3;

ZP5_TARGET_AVX2 std::size_t FindWantedAvx2(const MarkedText& text, std::size_t from) {
  const char* const bytes = text.bytes;
  const uint64_t* const newlines = text.newlines;
  const std::size_t words = (text.size + 63) / 64;
  // Words wholly in the text, each with the next 64 bytes readable.
  const std::size_t wholeWords = text.size / 64;
  std::size_t word = from / 64;
  if (word >= words) {
    return from;
  }
  // The first word's lines one by one: most searches that stop soon (after
  // each "CString=" line of a mix) stop there, sparing the word tests.
  const std::size_t firstWord = word;
  uint64_t marks = newlines[word] & (~uint64_t{0} << (from % 64));
  std::size_t line = from;
  bool passed = false;  // `line` is known to be passed
  WordClasses ahead;    // the classes of word `aheadWord`
  std::size_t aheadWord = SIZE_MAX;
  for (;;) {
    if (word != firstWord && word < wholeWords && std::popcount(marks) >= kDenseLines) {
      const std::size_t wordStart = word * 64;
      if (line < wordStart) {  // a line from an earlier word ends here
        const std::size_t next = wordStart + static_cast<std::size_t>(std::countr_zero(marks)) + 1;
        marks &= marks - 1;
        if (!passed && IsWanted(bytes + line, bytes + next)) {
          return line;
        }
        line = next;
        passed = false;
      }
      if (line < wordStart + 64) {
        const WordClasses classes = aheadWord == word ? ahead : ClassesOf(bytes + wordStart);
        ahead = ClassesOf(bytes + wordStart + 64);
        aheadWord = word + 1;
        const uint64_t starts = (passed ? 0 : uint64_t{1} << (line % 64)) | (marks << 1);
        uint64_t looked = starts & MayBeLookedAt(classes, ahead);
        while (looked != 0) {
          const std::size_t start = wordStart + static_cast<std::size_t>(std::countr_zero(looked));
          looked &= looked - 1;
          // With SSE2 the glance reads no line end, so a line it passes is
          // not looked for one (a last line without an LF, passed so, is
          // still where the search ends: the rest's start).
          static_assert(ZP5_HAVE_SSE2, "GlanceAt reads the first kHiddenKeyBytes bytes");
          const Glance glance = GlanceAt(bytes + start, bytes + start);
          if (glance == Glance::kPassed) {
            continue;
          }
          const char* const end = LineEndFrom(text, start);
          if (end == nullptr || glance == Glance::kWanted || AskOf(bytes + start, end)) {
            return start;
          }
        }
        // Every line starting in this word is passed; the last one may end
        // in a later word.
        if (marks != 0) {
          line = wordStart + 64 - static_cast<std::size_t>(std::countl_zero(marks));
        }
        passed = line < wordStart + 64;
      }
      if (++word == words) {
        return line;
      }
      marks = newlines[word];
      continue;
    }
    // Lines one by one, as FindWantedLineByLine takes them, up to the next
    // word to test whole.
    if (passed && marks != 0) {  // its end, found here
      line = word * 64 + static_cast<std::size_t>(std::countr_zero(marks)) + 1;
      marks &= marks - 1;
      passed = false;
    }
    const char* marked = bytes + word * 64;
    const char* at = bytes + line;
    for (;;) {
      while (marks != 0) {
        const char* const next = marked + std::countr_zero(marks) + 1;
        marks &= marks - 1;
        if (IsWanted(at, next)) {
          return static_cast<std::size_t>(at - bytes);
        }
        at = next;
      }
      if (++word == words) {
        return static_cast<std::size_t>(at - bytes);
      }
      marks = newlines[word];
      marked += 64;
      if (word < wholeWords && std::popcount(marks) >= kDenseLines) {
        break;
      }
    }
    line = static_cast<std::size_t>(at - bytes);
  }
}

#endif

}  // namespace

std::size_t FindWantedSkippedLine(const MarkedText& text, std::size_t from) {
#ifdef ZP5_HAVE_AVX2
  if (HasAvx2()) {
    return FindWantedAvx2(text, from);
  }
#endif
  return FindWantedLineByLine(text, from);
}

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
  if (StartsLikeKey(p + name) &&
      (name != 0 || (line.size() >= kLongestKeyName && StartsWithKeyName(p)))) {
    return true;
  }
  // Only where the glance looks: the checker tells such a key there alone.
  if (MayBeMistypedKey(p, at) && HoldsMistypedKey(line)) {
    std::string_view text = line.substr(0, line.size() - 1);
    if (!text.empty() && text.back() == '\r') {
      text.remove_suffix(1);
    }
    if (GlanceLooksAt(text)) {
      return true;
    }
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

bool GlanceLooksAt(std::string_view text) {
  // The line, its LF, and zero bytes for what the glance may read past it.
  char line[kHiddenKeyBytes + kLongestName + 2] = {};
  const std::size_t size = std::min(text.size(), kHiddenKeyBytes);
  std::memcpy(line, text.data(), size);
  line[size] = '\n';
  // A line longer than kHiddenKeyBytes: its bytes beyond are never read.
  const std::size_t lineSize = text.size() < kHiddenKeyBytes ? size + 1 : sizeof line - 1;
  return GlanceAt(line, line + lineSize) != Glance::kPassed;
}

}  // namespace zp5::check
