// The C text of the output, read as it streams past.
#include "check/c_text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#include "config_scans.h"
#include "run_events.h"

#ifdef ZP5_HAVE_AVX2
#include <immintrin.h>
#endif
#ifdef ZP5_HAVE_SSE2
#include <emmintrin.h>
#endif
#ifdef ZP5_HAVE_WASM_SIMD
#include <wasm_simd128.h>
#endif

namespace zp5::check {

namespace {

// The byte classes of code: plain bytes go by in a run, as do blanks.
enum ByteClass : uint8_t { kSpecial, kPlain, kBlank };

// Entries set by no loop keep the value 0, which is kSpecial: LF, the other control characters,
// 0x7f and the bytes from 0x80 up. The special characters are written after the range 0x21 to 0x7e
// because they lie inside it and must override kPlain.
constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0x21; c < 0x7f; ++c) {
    classes[static_cast<std::size_t>(c)] = kPlain;
  }
  for (const char c : std::string_view("\"'/{}[]()\\#;=")) {
    classes[static_cast<unsigned char>(c)] = kSpecial;
  }
  for (const char c : std::string_view(" \t\r\f\v")) {
    classes[static_cast<unsigned char>(c)] = kBlank;
  }
  return classes;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

// The bytes a run of code is made of: plain, blank, LF.
constexpr bool InCodeRun(unsigned char c) { return c == '\n' || kClasses[c] != kSpecial; }

// The run's bytes as a nibble lookup: a byte is in it when the entry of its
// low nibble and that of its high nibble share a bit. The high table has a
// bit for each of 0x00 to 0x7f and none beyond, so bytes above ASCII stop.
struct NibbleTables {
  std::array<uint8_t, 16> low{};
  std::array<uint8_t, 16> high{};
};
// Each high nibble from 0 to 7 owns one bit, so the lookup is exact and gives no false match. 'A'
// is 0x41: high[4] is 0x10 and low[1] has that bit, so it stays in the run. '#' is 0x23: high[2]
// is 0x04, low[3] lacks that bit, and the AND gives 0, a stop.
constexpr NibbleTables MakeNibbleTables() {
  NibbleTables tables;
  for (unsigned high = 0; high < 8; ++high) {
    tables.high[high] = static_cast<uint8_t>(1U << high);
    for (unsigned low = 0; low < 16; ++low) {
      if (InCodeRun(static_cast<unsigned char>(high << 4 | low))) {
        tables.low[low] = static_cast<uint8_t>(tables.low[low] | 1U << high);
      }
    }
  }
  return tables;
}
[[maybe_unused]] constexpr NibbleTables kNibbles = MakeNibbleTables();

// The run's bytes from `run.end` on, one at a time.
CodeRun ContinueCodeRun(CodeRun run, const char* end, uint64_t lines) {
  for (; run.end != end; ++run.end) {
    const auto c = static_cast<unsigned char>(*run.end);
    if (c == '\n') {
      // The run stops in front of the LF that would exceed `lines`, leaving run.end on it, so the
      // caller handles that LF itself.
      if (run.lines == lines) {
        break;
      }
      ++run.lines;
      run.lastLf = run.end;
    } else if (kClasses[c] == kSpecial) {
      break;
    }
  }
  return run;
}

// Takes a block of bytes at `block` whose stopping bytes and LFs are the
// bits of `stops` and `lfs`: false when the run ends in it.
[[maybe_unused]] ZP5_ALWAYS_INLINE bool TakeBlock(CodeRun& run, const char* block, uint32_t stops,
                                                  uint32_t lfs, uint64_t lines) {
  // Bit i of both masks stands for block[i]. When a stopping byte is present, LFs behind it are
  // masked away, since they are no part of the run. `length` is at most 31 here, so the shift
  // stays defined for 32-byte blocks too.
  bool ends = stops != 0;
  unsigned length = 0;
  if (ends) {
    length = static_cast<unsigned>(std::countr_zero(stops));
    lfs &= (uint32_t{1} << length) - 1;
  }
  const auto count = static_cast<unsigned>(std::popcount(lfs));
  // Clearing the lowest set bit once for each LF still allowed leaves the first forbidden one
  // lowest. With lines = 2, run.lines = 1 and lfs = 0b100100, bit 2 is cleared, the run ends at
  // offset 5, and the LF at offset 2 is counted and becomes lastLf.
  if (count > lines - run.lines) {
    // The LF that would take the run past `lines` ends it.
    uint32_t rest = lfs;
    for (uint64_t taken = lines - run.lines; taken != 0; --taken) {
      rest &= rest - 1;
    }
    ends = true;
    length = static_cast<unsigned>(std::countr_zero(rest));
    lfs &= (uint32_t{1} << length) - 1;
  }
  if (lfs != 0) {
    run.lines += static_cast<unsigned>(std::popcount(lfs));
    run.lastLf = block + (std::bit_width(lfs) - 1);
  }
  // run.end moves here only if the run ends in this block. Otherwise the caller adds the block
  // width, so `block` may be run.end itself.
  if (ends) {
    run.end = block + length;
  }
  return !ends;
}

constexpr uint64_t kRows = 256;  // the entries the array needs

// A typographic quote or dash, as UTF-8, and the ASCII character C needs.
struct TypographicChar {
  std::string_view bytes;
  char ascii;
  std::string_view name;
};
constexpr std::array<TypographicChar, 14> kTypographic = {{
    {"\xe2\x80\x9c", '"', "a left double quotation mark (U+201C)"},
    {"\xe2\x80\x9d", '"', "a right double quotation mark (U+201D)"},
    {"\xe2\x80\x9e", '"', "a low double quotation mark (U+201E)"},
    {"\xe2\x80\x9f", '"', "a reversed double quotation mark (U+201F)"},
    {"\xc2\xab", '"', "a left guillemet (U+00AB)"},
    {"\xc2\xbb", '"', "a right guillemet (U+00BB)"},
    {"\xe2\x80\xb3", '"', "a double prime (U+2033)"},
    {"\xe2\x80\x98", '\'', "a left single quotation mark (U+2018)"},
    {"\xe2\x80\x99", '\'', "a right single quotation mark (U+2019)"},
    {"\xe2\x80\x9a", '\'', "a low single quotation mark (U+201A)"},
    {"\xe2\x80\xb2", '\'', "a prime (U+2032)"},
    {"\xe2\x80\x93", '-', "an en dash (U+2013)"},
    {"\xe2\x80\x94", '-', "an em dash (U+2014)"},
    {"\xe2\x88\x92", '-', "a minus sign (U+2212)"},
}};

// The size test comes before memcmp, so the comparison reads no more than `left` bytes. Returns
// null for a character that is not in the table.
const TypographicChar* GetTypographic(const char* at, std::size_t left) {
  const auto found =
      std::find_if(kTypographic.begin(), kTypographic.end(), [&](const TypographicChar& t) {
        return left >= t.bytes.size() && std::memcmp(at, t.bytes.data(), t.bytes.size()) == 0;
      });
  return found != kTypographic.end() ? &*found : nullptr;
}

// An integer literal as C writes it, "256", "0x100", "0400", "256u": false
// for anything else (a macro, an expression).
bool ParseIntegerLiteral(std::string_view text, uint64_t& value) {
  // Suffix letters go first. None of them is a hexadecimal digit, so "0x1fu" loses only its 'u'.
  while (!text.empty() &&
         (text.back() == 'u' || text.back() == 'U' || text.back() == 'l' || text.back() == 'L')) {
    text.remove_suffix(1);
  }
  if (text.empty() || text[0] < '0' || text[0] > '9') {
    return false;
  }
  // The size tests keep a lone "0" decimal. "0x" with no digits falls to the octal branch, where
  // 'x' is refused as a digit. "0400" is read in base 8 as 0, 4, 32, 256.
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
    base = 2;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
  }
  value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    // The bound is checked before multiplying: up to UINT64_MAX >> 4, even value * 16 + 15 fits in
    // 64 bits. It is the same for every base, so some large decimal values that would fit are
    // refused too. After a refusal `value` may hold the digits read so far, so callers must go by
    // the result.
    if (digit >= base || value > (UINT64_MAX >> 4)) {
      return false;
    }
    value = value * base + digit;
  }
  return true;
}

std::string Quoted(char c) { return std::string("'") + c + "'"; }

}  // namespace

namespace {

// The first '*' or LF from `at`, or `end`.
const char* FindStarOrLf(const char* at, const char* end) {
#if defined(ZP5_HAVE_SSE2)
  constexpr std::size_t kWidth = 16;
  const __m128i star = _mm_set1_epi8('*');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; static_cast<std::size_t>(end - at) >= kWidth; at += kWidth) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // The mask has one bit per byte, the lowest for the first, so the count of trailing zeros is
    // the offset of the earliest match. Fewer than 16 remaining bytes are left to the byte loop
    // below.
    const auto found = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, star), _mm_cmpeq_epi8(bytes, lf))));
    if (found != 0) {
      return at + std::countr_zero(found);
    }
  }
#elif defined(ZP5_HAVE_WASM_SIMD)
  constexpr std::size_t kWidth = 16;
  const v128_t star = wasm_i8x16_splat('*');
  const v128_t lf = wasm_i8x16_splat('\n');
  for (; static_cast<std::size_t>(end - at) >= kWidth; at += kWidth) {
    const v128_t bytes = wasm_v128_load(at);
    const auto found = static_cast<uint32_t>(
        wasm_i8x16_bitmask(wasm_v128_or(wasm_i8x16_eq(bytes, star), wasm_i8x16_eq(bytes, lf))));
    if (found != 0) {
      return at + std::countr_zero(found);
    }
  }
#endif
  while (at != end && *at != '*' && *at != '\n') {
    ++at;
  }
  return at;
}

}  // namespace

// The byte-by-byte form. The vector forms finish their last partial block with the same
// ContinueCodeRun, so all of them must agree with kClasses on which bytes stop a run.
CodeRun FindCodeRunScalar(const char* at, const char* end, uint64_t lines) {
  return ContinueCodeRun({at, 0, nullptr}, end, lines);
}

#ifdef ZP5_HAVE_SSE2
CodeRun FindCodeRunSse2(const char* at, const char* end, uint64_t lines) {
  constexpr std::size_t kWidth = 16;
  CodeRun run{at, 0, nullptr};
  const __m128i lf = _mm_set1_epi8('\n');
  while (static_cast<std::size_t>(end - run.end) >= kWidth) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.end));
    // Printable ASCII but the specials, or a blank or LF (0x09 to 0x0d, ' ').
    const __m128i graphic = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x20)),
                                          _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x7f)));
    __m128i special = _mm_setzero_si128();
    // This list repeats the special characters of MakeClasses. A character added to one and not
    // the other would make this path end its runs elsewhere than the scalar one.
    for (const char c : std::string_view("\"'/{}[]()\\#;=")) {
      special = _mm_or_si128(special, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
    }
    const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                       _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x08)),
                                                     _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x0e))));
    const __m128i in = _mm_or_si128(_mm_andnot_si128(special, graphic), space);
    // The XOR inverts the low 16 bits alone. A plain complement would also set bits 16 to 31, and
    // TakeBlock would then see a stop in a block that has none.
    const auto stops = static_cast<uint32_t>(_mm_movemask_epi8(in)) ^ 0xffffU;
    const auto lfs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
    if (!TakeBlock(run, run.end, stops, lfs, lines)) {
      return run;
    }
    run.end += kWidth;
  }
  return ContinueCodeRun(run, end, lines);
}
#endif

#ifdef ZP5_HAVE_AVX2
ZP5_TARGET_AVX2 CodeRun FindCodeRunAvx2(const char* at, const char* end, uint64_t lines) {
  constexpr std::size_t kWidth = 32;
  CodeRun run{at, 0, nullptr};
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.low.data()));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbles.high.data()));
  // The byte shuffle looks up within each 128-bit half separately, so both halves need their own
  // copy of the 16 entries.
  const __m256i lowTable = _mm256_broadcastsi128_si256(low);
  const __m256i highTable = _mm256_broadcastsi128_si256(high);
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i lf = _mm256_set1_epi8('\n');
  while (static_cast<std::size_t>(end - run.end) >= kWidth) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(run.end));
    // A byte above 0x7f finds 0 in the low table (its top bit), the others
    // their low nibble's entry.
    const __m256i lows = _mm256_shuffle_epi8(lowTable, bytes);
    // There is no shift on single bytes: the 16-bit shift drags in bits of the neighbouring byte,
    // and the mask removes them. High nibbles 8 to 15 find 0 in the table, which also stops the
    // run at non-ASCII bytes.
    const __m256i highs =
        _mm256_shuffle_epi8(highTable, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
    const __m256i out = _mm256_cmpeq_epi8(_mm256_and_si256(lows, highs), _mm256_setzero_si256());
    const auto stops = static_cast<uint32_t>(_mm256_movemask_epi8(out));
    const auto lfs = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lf)));
    if (!TakeBlock(run, run.end, stops, lfs, lines)) {
      return run;
    }
    run.end += kWidth;
  }
  return ContinueCodeRun(run, end, lines);
}
#endif

#ifdef ZP5_HAVE_WASM_SIMD
CodeRun FindCodeRunWasmSimd(const char* at, const char* end, uint64_t lines) {
  constexpr std::size_t kWidth = 16;
  CodeRun run{at, 0, nullptr};
  const v128_t lowTable = wasm_v128_load(kNibbles.low.data());
  const v128_t highTable = wasm_v128_load(kNibbles.high.data());
  const v128_t nibble = wasm_i8x16_splat(0x0f);
  const v128_t lf = wasm_i8x16_splat('\n');
  while (static_cast<std::size_t>(end - run.end) >= kWidth) {
    const v128_t bytes = wasm_v128_load(run.end);
    // The swizzle gives 0 for an index above 15, so the low nibble has to be masked out first. The
    // unsigned byte shift below already leaves an index from 0 to 15 and needs no mask.
    const v128_t lows = wasm_i8x16_swizzle(lowTable, wasm_v128_and(bytes, nibble));
    const v128_t highs = wasm_i8x16_swizzle(highTable, wasm_u8x16_shr(bytes, 4));
    const v128_t out = wasm_i8x16_eq(wasm_v128_and(lows, highs), wasm_i64x2_splat(0));
    const auto stops = static_cast<uint32_t>(wasm_i8x16_bitmask(out));
    const auto lfs = static_cast<uint32_t>(wasm_i8x16_bitmask(wasm_i8x16_eq(bytes, lf)));
    if (!TakeBlock(run, run.end, stops, lfs, lines)) {
      return run;
    }
    run.end += kWidth;
  }
  return ContinueCodeRun(run, end, lines);
}
#endif

// AVX2 is tested at run time, because a build that contains that code may run on a processor
// without it. The other choices are fixed when compiling.
CodeRun FindCodeRun(const char* at, const char* end, uint64_t lines) {
#ifdef ZP5_HAVE_AVX2
  if (HasAvx2()) {
    return FindCodeRunAvx2(at, end, lines);
  }
#endif
#if defined(ZP5_HAVE_SSE2)
  return FindCodeRunSse2(at, end, lines);
#elif defined(ZP5_HAVE_WASM_SIMD)
  return FindCodeRunWasmSimd(at, end, lines);
#else
  return FindCodeRunScalar(at, end, lines);
#endif
}

// A line ends with nothing open on it: no directive, no '/' and no
// backslash before the LF, the code state.
void CText::TakeLineEnd() {
  ++line_;
  column_ = 0;
  lineStart_ = true;
  directiveText_.clear();
}

// Where a further plain byte would change nothing but the column: the
// last token a word, no ';' or declarator awaited, the open bracket no
// longer empty, the trailer's first token seen.
bool CText::RunSettled() const {
  return state_ == State::kCode && !slash_ && !sizeOpen_ && !directive_ && !backslashLast_ &&
         skipping_ == 0 && anyText_ && last_ == 'w' && !wantSemicolon_ && !commaPending_ &&
         !emptyClosed_ && !(tableEnded_ && trailerFirst_) &&
         (depth_ == 0 || depth_ > kDepthKept || !stack_[depth_ - 1].empty);
}

// Passes over a run of plain bytes, blanks and LFs at once, up to the LF
// that starts the table; returns its end.
const char* CText::SkipCodeRun(const char* at, const char* end) {
  // Put calls TableStart once line_ reaches leaderLines_, so before the table line_ is smaller and
  // the subtraction cannot wrap. With 3 leader lines and line_ at 0 the run may pass 2 LFs; the
  // third is left for Put, whose next round then starts the table.
  const uint64_t lines = tableStarted_ ? UINT64_MAX : leaderLines_ - line_ - 1;
  const CodeRun run = FindCodeRun(at, end, lines);
  const char* lineBegin = at;
  if (run.lastLf != nullptr) {
    line_ += run.lines;
    lineBegin = run.lastLf + 1;
    column_ = 0;
    lineStart_ = true;
  }
  column_ += static_cast<uint64_t>(run.end - lineBegin);
  // The last line of the run still counts as at its start if only blanks were passed on it, so
  // that a '#' right after the run opens a directive. If the run began in mid-line and met no LF,
  // lineStart_ was already false and stays so.
  if (lineStart_) {
    lineStart_ = std::all_of(lineBegin, run.end, [](char c) {
      return kClasses[static_cast<unsigned char>(c)] == kBlank;
    });
  }
  return run.end;
}

// Once kNotesKept notes are held, further ones are dropped, so the earliest problems in the output
// are the ones kept.
void CText::Note(Code code, uint64_t line, uint64_t column, std::string message, std::string fix,
                 std::vector<CTextEdit> edits) {
  if (notes_.size() < kNotesKept) {
    notes_.push_back({code, line, column, std::move(message), std::move(fix), std::move(edits)});
  }
}

// Takes the output in pieces of any size; what is open at the end of a piece lives in the members.
// Each round first settles whether the table starts or goes on, then tries to pass many bytes at
// once, and hands what remains to Byte. The shortcuts must leave the same state as Byte would,
// byte by byte.
void CText::Put(const char* bytes, std::size_t size) {
  const char* at = bytes;
  const char* const end = bytes + size;
  while (at != end) {
    // The table starts with the first byte after the leader, not with the LF before it. With no
    // leader lines that is the very first byte of the output.
    if (!tableStarted_ && line_ >= leaderLines_) {
      TableStart();
    }
    if (tableStarted_ && !tableEnded_) {
      // The header comment and the rows: zp5's own C, counted only.
      const auto* lf =
          static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      // A row cut off by the end of the piece needs no memory: just its LF matters, and the next
      // call looks for it.
      if (lf == nullptr) {
        return;
      }
      at = lf + 1;
      ++line_;
      column_ = 0;
      if (line_ >= leaderLines_ + kTableLines) {
        TableEnd();
      }
      continue;
    }
    // These states need every byte on its own: a pending '/' waits for the next byte, an open '['
    // collects the size text, and a directive collects its words until kDirectiveKept bytes are
    // held.
    if (state_ == State::kCode && !slash_ && !sizeOpen_ &&
        !(directive_ && directiveText_.size() < kDirectiveKept)) {
      // Both characters must be in this piece. A '/' that ends the piece goes through Byte
      // instead, which sets slash_ and lets the next call decide.
      if (!directive_ && *at == '/' && end - at >= 2 && at[1] == '*') {
        // A block comment opens: what its '/' and '*' do one by one.
        anyText_ = true;
        backslashLast_ = false;
        lineStart_ = false;
        state_ = State::kBlockComment;
        star_ = false;
        tokenLine_ = line_;
        tokenColumn_ = column_;
        column_ += 2;
        at += 2;
        // A comment closed on its line goes in the same step.
        const char* stop = FindStarOrLf(at, end);
        column_ += static_cast<uint64_t>(stop - at);
        at = stop;
        // If the stop is an LF, a lone '*' or the end of the piece, state_ stays kBlockComment and
        // the next round or call goes on from there.
        if (end - at >= 2 && at[0] == '*' && at[1] == '/') {
          state_ = State::kCode;
          column_ += 2;
          at += 2;
          if (at != end && *at == '\n') {
            TakeLineEnd();
            ++at;
          }
        }
        continue;
      }
      if (*at == '\n' && !backslashLast_ && !directive_) {
        TakeLineEnd();
        ++at;
        continue;
      }
      if (kClasses[static_cast<unsigned char>(*at)] != kSpecial && RunSettled()) {
        at = SkipCodeRun(at, end);
        continue;  // a comment may open where the run ends
      }
      const char* run = at;
      while (run != end && kClasses[static_cast<unsigned char>(*run)] == kBlank) {
        ++run;
      }
      const char* plain = run;
      while (plain != end && kClasses[static_cast<unsigned char>(*plain)] == kPlain) {
        ++plain;
      }
      // The column is moved past the blanks before Significant is called, because that method
      // compares and stores column_ as the place of the token. The plain bytes themselves are
      // added afterwards.
      column_ += static_cast<uint64_t>(run - at);
      if (plain != run) {
        anyText_ = true;
        backslashLast_ = false;
        // One call stands for the whole run. Its first byte can settle what is awaited, for
        // instance the ',' or ':' after a '}', and the bytes behind it would only make last_ 'w'
        // again.
        if (!directive_ && skipping_ == 0) {
          Significant(*run);
        }
        lineStart_ = false;
      }
      column_ += static_cast<uint64_t>(plain - run);
      at = plain;
      if (at == end) {
        return;
      }
      // With no plain bytes passed, *at is a special character and falls through to Byte below;
      // otherwise the loop starts again.
      if (run != plain) {
        continue;  // blanks may follow
      }
    } else if (state_ == State::kBlockComment && !star_) {
      // In a block comment only a '*' and the line break count.
      const char* stop = FindStarOrLf(at, end);
      if (stop != at) {
        backslashLast_ = false;
        column_ += static_cast<uint64_t>(stop - at);
        at = stop;
        if (at == end) {
          return;
        }
      }
      // A '*' at the very end of the piece goes to Byte, which sets star_. A '/' that opens the
      // next piece then still closes the comment.
      if (*at == '*' && end - at >= 2 && at[1] == '/') {
        state_ = State::kCode;
        column_ += 2;
        at += 2;
        continue;
      }
    } else if (state_ == State::kLineComment || state_ == State::kBlockComment) {
      // Most of a comment goes by unseen: only '*', '\\' and the line break count.
      const char* run = at;
      // '/' ends this loop too, since after a '*' it closes a block comment and Byte has to see
      // it.
      while (run != end && *run != '\n' && *run != '*' && *run != '\\' && *run != '/') {
        ++run;
      }
      if (run != at) {
        star_ = false;
        backslashLast_ = false;
        column_ += static_cast<uint64_t>(run - at);
        at = run;
        if (at == end) {
          return;
        }
      }
    }
    Byte(at, static_cast<std::size_t>(end - at));
    const auto c = static_cast<unsigned char>(*at);
    std::size_t step = 1;
    if (c >= 0x80 && state_ == State::kCode) {
      // A whole character at once, so that its bytes make one column each.
      const TypographicChar* t = GetTypographic(at, static_cast<std::size_t>(end - at));
      step = t != nullptr ? t->bytes.size() : 1;
    }
    // LineEnd leaves the column alone, so it is reset here, after Byte has returned.
    if (*at == '\n') {
      column_ = 0;
    } else {
      column_ += step;
    }
    at += step;
  }
}

// Takes one byte according to the state. The caller moves line_ and column_ on afterwards, except
// that LineEnd counts the line itself, so both still name the place of this byte here. An LF is
// handled before the states, as it can end or continue any of them.
void CText::Byte(const char* at, std::size_t left) {
  const char c = *at;
  if (c == '\n') {
    LineEnd();
    return;
  }
  switch (state_) {
    case State::kLineComment:
      backslashLast_ = c == '\\' || (backslashLast_ && (c == ' ' || c == '\t' || c == '\r'));
      if (c == '\\') {
        backslashColumn_ = column_;
      }
      return;
    case State::kBlockComment:
      if (star_ && c == '/') {
        state_ = State::kCode;
      }
      star_ = c == '*';
      return;
    case State::kString:
    case State::kChar:
      // The byte after a backslash is passed over, so that an escaped quote does not close the
      // literal. A CR there keeps backslashLast_, so a backslash in front of CR LF still counts as
      // joining the lines.
      if (escaped_) {
        escaped_ = false;
        backslashLast_ = c == '\r' && backslashLast_;
        return;
      }
      backslashLast_ = false;
      if (c == '\\') {
        escaped_ = true;
        backslashLast_ = true;
        backslashColumn_ = column_;
      } else if (c == (state_ == State::kString ? '"' : '\'')) {
        state_ = State::kCode;
      }
      return;
    case State::kCode:
      CodeByte(at, left);
      return;
  }
}

void CText::CodeByte(const char* at, std::size_t left) {
  const char c = *at;
  anyText_ = anyText_ || kClasses[static_cast<unsigned char>(c)] != kBlank;
  // The '#' itself is not collected, as directive_ is set further down in this method. The text
  // therefore begins with what follows the '#', which is where TakeDirective expects blanks and
  // then the word.
  if (directive_ && directiveText_.size() < kDirectiveKept) {
    directiveText_ += c;
  }
  // This byte decides what the '/' before it was. If no comment opens, the '/' was an operator and
  // counts as a token, before this byte is taken for itself.
  if (slash_) {
    slash_ = false;
    if (c == '/' || c == '*') {
      state_ = c == '/' ? State::kLineComment : State::kBlockComment;
      star_ = false;
      return;
    }
    if (!directive_ && skipping_ == 0) {
      Significant('w');
    }
  }
  // Returning here lets blanks leave both backslashLast_ and lineStart_ as they are: a '#' after
  // an indent still opens a directive, and a backslash followed by blanks still continues the
  // line.
  if (kClasses[static_cast<unsigned char>(c)] == kBlank) {
    return;
  }
  if (c != '\\') {
    backslashLast_ = false;
  }
  if (sizeOpen_ && c != ']') {
    if (sizeText_.size() < kSizeTextKept) {
      sizeText_ += c;
    }
  }
  const bool wasLineStart = lineStart_;
  lineStart_ = false;
  // Slashes are still followed in skipped text, so that an "#endif" inside a comment does not end
  // the skipping. Quotes and brackets there have no effect.
  if (skipping_ != 0 && !directive_) {
    // Between "#if 0" and its "#endif": comments and directives alone count.
    if (c == '/') {
      slash_ = true;
      tokenLine_ = line_;
      tokenColumn_ = column_;
    } else if (c == '#' && wasLineStart) {
      directive_ = true;
    }
    return;
  }
  switch (c) {
    case '/':
      slash_ = true;
      tokenLine_ = line_;
      tokenColumn_ = column_;
      return;
    case '"':
    case '\'':
      state_ = c == '"' ? State::kString : State::kChar;
      escaped_ = false;
      tokenLine_ = line_;
      tokenColumn_ = column_;
      if (!directive_) {
        Significant('w');
      }
      return;
    case '#':
      if (wasLineStart) {
        directive_ = true;
      } else if (!directive_) {
        Significant('w');
      }
      return;
    case '\\':
      backslashLast_ = true;
      backslashColumn_ = column_;
      return;
    default:
      break;
  }
  if (static_cast<unsigned char>(c) >= 0x80) {
    if (const TypographicChar* t = GetTypographic(at, left)) {
      std::string message = std::string(t->name) + " in the C code, where C takes only " +
                            Quoted(t->ascii) + ": the compiler stops here";
      // Further such characters on one output line join the note already made for it. A word
      // between two curly quotes thus gives one note with two edits, placed at the first quote.
      if (!notes_.empty() && notes_.back().code == Code::kCTypographic &&
          notes_.back().outputLine == line_) {
        notes_.back().edits.push_back({column_, t->bytes.size(), std::string(1, t->ascii)});
      } else {
        Note(Code::kCTypographic, line_, column_, std::move(message),
             std::string("write ") + Quoted(t->ascii),
             {{column_, t->bytes.size(), std::string(1, t->ascii)}});
      }
    }
    if (!directive_) {
      Significant('w');
    }
    return;
  }
  if (directive_) {
    return;  // a directive's brackets and words are no part of the declarations
  }
  switch (c) {
    case '{': {
      // Read before Significant('{'), which overwrites last_.
      const bool initializer = last_ == '=';
      anyLeaderBrace_ = anyLeaderBrace_ || InLeader();
      // Called while depth_ is still the outer level, so the new brace makes the bracket around it
      // non-empty, and not itself.
      Significant('{');
      // Deeper brackets are counted in depth_ but not stored, so closers still pair up by number
      // and stack_ is never indexed beyond kDepthKept - 1.
      if (depth_ < kDepthKept) {
        Open& open = stack_[depth_];
        open = {};
        open.c = '{';
        open.line = line_;
        open.column = column_;
        open.initializer = initializer;
        open.sized = initializer && sizeKnown_;
        open.size = size_;
        open.sizeLine = sizeAtLine_;
        open.sizeColumn = sizeAtColumn_;
        open.sizeLength = sizeLength_;
        open.afterTable = initializer && bareRows_ && tableEnded_;
        // An array of exactly 256 entries opened behind bare rows is reported at once. One of
        // another or unknown size is reported only if it proves empty on closing, or is still open
        // at the end, since it may be a separate table with contents of its own.
        if (open.afterTable && open.sized && open.size == kRows) {
          TellOpenerAfterTable(open);
        }
      }
      ++depth_;
      // The size belongs to the first brace after it: in "x[256] = {{" the inner brace is not
      // sized.
      sizeKnown_ = false;
      return;
    }
    case '[':
    case '(':
      Significant(c);
      if (depth_ < kDepthKept) {
        stack_[depth_] = {};
        stack_[depth_].c = c;
        stack_[depth_].line = line_;
        stack_[depth_].column = column_;
      }
      ++depth_;
      // A '[' inside an open size starts no new one. For "[a[0]]" the first ']' ends the text
      // "a[0", which is no literal, so the size stays unknown.
      if (c == '[' && !sizeOpen_) {
        sizeOpen_ = true;
        sizeText_.clear();
        sizeLine_ = line_;
        sizeColumn_ = column_ + 1;
      }
      return;
    case '}':
    case ']':
    case ')':
      Closer(c);
      return;
    case ';':
      Significant(';');
      // The size of a finished declaration must not be taken for that of the next one.
      sizeKnown_ = false;
      return;
    default:
      Significant(c == '=' ? '=' : 'w');
      if (c == '=') {
        equalsLine_ = line_;
        equalsColumn_ = column_;
      }
      return;
  }
}

// Takes a closing bracket off the stack. With nothing open it reports the bracket, unless the rows
// stand bare and an including file may have opened the array. With an opener of another kind it
// reports that and still pops it, so that one wrong bracket does not unbalance all that follow.
void CText::Closer(char c) {
  const char opener = c == '}' ? '{' : c == ']' ? '[' : '(';
  if (c == ']' && sizeOpen_) {
    sizeOpen_ = false;
    std::string_view text = sizeText_;
    std::size_t lead = 0;
    while (lead < text.size() && (text[lead] == ' ' || text[lead] == '\t')) {
      ++lead;
    }
    text.remove_prefix(lead);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
      text.remove_suffix(1);
    }
    sizeKnown_ = sizeLine_ == line_ && ParseIntegerLiteral(text, size_);
    sizeAtLine_ = sizeLine_;
    sizeAtColumn_ = sizeColumn_ + lead;
    sizeLength_ = text.size();
  }
  if (depth_ == 0) {
    const bool doubled = c == '}' && last_ == '}';
    // Rows in no brace of this file, closed after them: a file that
    // includes this one opens the array.
    if (!InLeader() && bareRows_ && !doubled && !anyLeaderBrace_) {
      Significant(c);
      return;
    }
    std::string message = "this " + Quoted(c) + " closes no " + Quoted(opener);
    message += doubled ? ": one '}' too many" : ": nothing before it opens one";
    std::vector<CTextEdit> edits;
    if (doubled) {
      edits.push_back({column_, 1, ""});
    }
    Note(Code::kCUnbalanced, line_, column_, std::move(message),
         doubled ? "remove the second '}'"
                 : "open it in a line before the table, or remove this " + Quoted(c),
         std::move(edits));
    last_ = c;  // what the C wants after the '}' before it is still wanted
    return;
  }
  // Lowered before Significant is called, which then marks the surrounding bracket and not this
  // one. That is how "{}" still counts as empty below.
  --depth_;
  if (depth_ >= kDepthKept) {
    Significant(c);
    return;
  }
  const Open open = stack_[depth_];
  if (open.c != opener) {
    Note(Code::kCUnbalanced, line_, column_,
         "this " + Quoted(c) + " closes a " + Quoted(open.c) + ", which needs " +
             Quoted(open.c == '{'   ? '}'
                    : open.c == '[' ? ']'
                                    : ')'),
         "close each bracket with its own kind, innermost first");
  }
  // Worked out before Significant, while tableBrace_ is cleared only after it: for the first token
  // behind the table, Significant reads tableBrace_ to decide whether to check the array size.
  const bool table = tableBrace_ && depth_ + 1 == tableDepth_;
  Significant(c);
  if (open.c != '{') {
    return;
  }
  if (table) {
    tableBrace_ = false;
  }
  // Set after Significant(c), which would otherwise take this very '}' for the token that follows
  // the initializer.
  if (open.initializer) {
    wantSemicolon_ = true;
    closerLine_ = line_;
    closerColumn_ = column_;
    // An initializer closed while still empty before the table is remembered. TableStart reports
    // it if nothing but ';' or '}' has followed.
    if (InLeader() && open.empty) {
      emptyClosed_ = true;
      emptyClosedLine_ = line_;
      emptyClosedColumn_ = column_;
    }
  }
  if (open.afterTable && open.empty) {
    TellOpenerAfterTable(open);
  }
}

void CText::TellOpenerAfterTable(const Open& open) {
  // Reported once at most. TableStart also sets the flag when it has already reported the array as
  // closed too early, the cause of the same trouble.
  if (openerAfterTold_) {
    return;
  }
  openerAfterTold_ = true;
  Note(Code::kCOpenerAfterTable, open.line, open.column,
       "this line opens the array after the table: it stands after the first \"minZP5=\" line, "
       "so zp5 writes it after the 256 rows, which stand in no array",
       "move the line before the first \"minZP5=\" line");
}

// Called for each token of the declarations, or once for a run of plain bytes; column_ must be
// that of its first byte. It settles what earlier tokens left waiting (a ';', a ',' or the first
// token behind the table) before it records this one in last_.
void CText::Significant(char c) {
  if (depth_ != 0 && depth_ <= kDepthKept) {
    stack_[depth_ - 1].empty = false;
  }
  commaPending_ = false;
  if (wantSemicolon_) {
    wantSemicolon_ = false;
    // ',' another declarator; '}' or ')' the initializer of a member
    if (c == ',' && depth_ == 0) {
      commaPending_ = true;
      commaLine_ = line_;
      commaColumn_ = column_;
    } else if (c != ';' && c != ',' && c != '}' && c != ')') {
      // Only a ':' or '.' directly behind the '}' counts as a mistyped ';'. "}:" has that
      // character replaced, while "} int y;" gets a ';' inserted after the brace.
      TellNoSemicolon(line_ == closerLine_ && column_ == closerColumn_ + 1 &&
                      (c == ':' || c == '.'));
    }
  }
  if (tableEnded_ && trailerFirst_) {
    trailerFirst_ = false;
    // The size is checked only if the '}' comes first after the table. Any entry in between would
    // make the count differ from 256.
    if (tableBrace_ && c == '}') {
      CheckArraySize();
    }
  }
  if (emptyClosed_ && c != ';' && c != '}') {
    emptyClosed_ = false;
  }
  // Just the characters that later decisions compare with keep their identity; all others become
  // 'w', which RunSettled relies on.
  last_ = c == '=' || c == '{' || c == '}' || c == ';' || c == ']' ? c : 'w';
}

// `typo`: a ':' or '.' stands right after the '}' where ';' was meant. A
// token later on the '}' line leaves the fix open.
void CText::TellNoSemicolon(bool typo) {
  std::vector<CTextEdit> edits;
  if (typo) {
    edits.push_back({closerColumn_ + 1, 1, ";"});
  } else {
    // A length of 0 makes the edit an insertion, where the length of 1 above replaces the
    // character.
    edits.push_back({closerColumn_ + 1, 0, ";"});
  }
  Note(Code::kCNoSemicolon, closerLine_, closerColumn_,
       "the array's initializer is closed without ';' after it",
       typo ? "write ';' in place of the character after the '}'" : "write ';' after the '}'",
       std::move(edits));
}

void CText::CheckArraySize() {
  // Entries before the table in the same braces ("{ 0, 1,") make the size
  // another count.
  if (!tableOpen_.sized || !tableOpen_.empty || tableOpen_.size == kRows ||
      tableOpen_.sizeLength == 0) {
    return;
  }
  Note(Code::kCArraySize, tableOpen_.sizeLine, tableOpen_.sizeColumn,
       "the array is declared with " + std::to_string(tableOpen_.size) +
           " entries, but zp5 writes 256 rows into it",
       "write 256", {{tableOpen_.sizeColumn, tableOpen_.sizeLength, "256"}});
}

void CText::LineEnd() {
  const bool continued = backslashLast_;
  // Whether the continuation is a mistake depends on the configuration line after this one, which
  // is not known here. The note is therefore made without a fix, and AddCTextFindings drops or
  // completes it.
  if (continued) {
    Note(Code::kCContinuation, line_, backslashColumn_,
         "the line ends with a backslash, which joins the next line of the output to it", {});
    notes_.back().continuation = true;
  }
  backslashLast_ = false;
  ++line_;
  if (continued) {
    // The backslash has escaped the LF, so the first byte of the next line must not be passed over
    // as escaped. lineStart_ is left unset as well: a '#' on a joined line opens no directive.
    escaped_ = false;
    return;  // a string, a comment or a directive goes on
  }
  // An apostrophe in a directive's words ("#error don't") is left alone.
  if (state_ == State::kChar && directive_) {
    state_ = State::kCode;
  }
  if (state_ == State::kString || state_ == State::kChar) {
    const bool isString = state_ == State::kString;
    Note(Code::kCUnterminated, tokenLine_, tokenColumn_,
         std::string(isString ? "the string" : "the character literal") +
             " opened here ends with the line: its closing " + (isString ? "'\"'" : "\"'\"") +
             " is missing",
         std::string("close it with ") + (isString ? "'\"'" : "\"'\""));
    // The literal is taken as closed, so that the following lines are read as code and a missing
    // quote is reported once.
    state_ = State::kCode;
  } else if (state_ == State::kLineComment) {
    state_ = State::kCode;
  }
  // A '/' at the end of a line opens no comment with the next line's first character, so it counts
  // as an operator.
  if (slash_) {
    slash_ = false;
    if (!directive_ && skipping_ == 0) {
      Significant('w');
    }
  }
  if (directive_) {
    TakeDirective();
  }
  directive_ = false;
  directiveText_.clear();
  lineStart_ = true;
}

void CText::TakeDirective() {
  std::string_view text = directiveText_;
  const auto skipBlanks = [&text] {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
      text.remove_prefix(1);
    }
  };
  skipBlanks();
  std::size_t wordSize = 0;
  while (wordSize < text.size() && text[wordSize] >= 'a' && text[wordSize] <= 'z') {
    ++wordSize;
  }
  const std::string_view word = text.substr(0, wordSize);
  text.remove_prefix(wordSize);
  skipBlanks();
  // skipping_ is the nesting depth inside "#if 0". An "#ifdef" within raises it from 1 to 2 and
  // its "#endif" lowers it back to 1. An "#else" or "#elif" counts only at depth 1, where it
  // belongs to the "#if 0" itself.
  if (skipping_ != 0) {
    if (word.substr(0, 2) == "if") {
      ++skipping_;
    } else if (word == "endif") {
      --skipping_;
    } else if (skipping_ == 1 && (word == "else" || word.substr(0, 4) == "elif")) {
      skipping_ = 0;
    }
  } else if (word == "if" && !text.empty() && text[0] == '0' &&
             (text.size() == 1 || kClasses[static_cast<unsigned char>(text[1])] != kPlain)) {
    skipping_ = 1;
  }
}

// Decides what the rows stand in: a brace left open, a declaration that ends with '=', or no brace
// at all. Everything the leader left unfinished is reported or dropped here, because the table's
// lines are only counted and the trailer has to start in the code state.
void CText::TableStart() {
  tableStarted_ = true;
  if (state_ == State::kBlockComment) {
    Note(Code::kCUnterminated, tokenLine_, tokenColumn_,
         "the comment opened here is still open where the table starts: it runs on into the "
         "header comment",
         "close it with '*/'");
  }
  state_ = State::kCode;
  slash_ = false;
  directive_ = false;
  sizeOpen_ = false;
  if (!anyText_) {
    bareRows_ = true;  // no C before the table: the rows stand alone
    return;
  }
  // Saved and cleared, so that the first token behind the table does not report the missing ';'
  // again.
  const bool pendingSemicolon = wantSemicolon_;
  wantSemicolon_ = false;
  if (depth_ > kDepthKept) {
    return;
  }
  if (depth_ != 0) {
    Open& top = stack_[depth_ - 1];
    if (top.c == '{') {
      tableBrace_ = true;
      tableDepth_ = depth_;
      // Copied before `empty` is cleared, so tableOpen_.empty tells whether entries stood in the
      // braces before the rows. CheckArraySize depends on it.
      tableOpen_ = top;
      top.empty = false;
    } else {
      Note(Code::kCUnbalanced, top.line, top.column,
           "this " + Quoted(top.c) + " is still open where the table starts",
           "close it before the table");
    }
    return;
  }
  if (last_ == '=') {
    Note(Code::kCNoBrace, equalsLine_, equalsColumn_,
         "the declaration ends with '=' and no '{': the rows are no initializer",
         "write '{' after the '='", {{equalsColumn_ + 1, 0, " {"}});
    // After the report, reading goes on as if the '{' were there. The trailer's '}' then closes it
    // without a second note, and the declared size can still be checked.
    Open& open = stack_[0];
    open = {};
    open.c = '{';
    open.line = equalsLine_;
    open.column = equalsColumn_;
    open.initializer = true;
    open.sized = sizeKnown_;
    open.size = size_;
    open.sizeLine = sizeAtLine_;
    open.sizeColumn = sizeAtColumn_;
    open.sizeLength = sizeLength_;
    depth_ = 1;
    tableBrace_ = true;
    tableDepth_ = 1;
    tableOpen_ = open;
    return;
  }
  // An array closed too early explains a missing ';' as well, so only the more telling of the two
  // is reported.
  if (emptyClosed_) {
    Note(Code::kCCloserBeforeTable, emptyClosedLine_, emptyClosedColumn_,
         "this line closes the array before the table: it stands before the first \"minZP5=\" "
         "line, so zp5 writes it before the 256 rows, which stand in no array",
         "move the line after the first \"minZP5=\" line");
    openerAfterTold_ = true;  // the trailer's lines are not what went wrong
  } else if (pendingSemicolon) {
    TellNoSemicolon(false);
  }
  bareRows_ = true;
}

void CText::TableEnd() {
  tableEnded_ = true;
  // The first line after the table may be a directive.
  lineStart_ = true;
  // Without this, a '=' that ended the leader would make a '{' after the table look like its
  // initializer.
  last_ = 'w';  // the last row's entry
}

// Call once after the last Put: it reports what was still awaited or open. Returns false, with no
// further notes, if the output stopped before the end of the table.
bool CText::End() {
  if (!tableEnded_) {
    return false;
  }
  if (state_ == State::kBlockComment) {
    Note(Code::kCUnterminated, tokenLine_, tokenColumn_, "the comment opened here is never closed",
         "close it with '*/'");
  }
  if (wantSemicolon_) {
    wantSemicolon_ = false;
    TellNoSemicolon(false);
  }
  if (commaPending_) {
    Note(Code::kCNoSemicolon, commaLine_, commaColumn_,
         "the array's initializer ends with ',' where ';' ends the declaration", "write ';'",
         {{commaColumn_, 1, ";"}});
  }
  if (depth_ == 0 || depth_ > kDepthKept) {
    return true;
  }
  // trailerFirst_ still set means that no token followed the table. This gets a code of its own,
  // because a file meant to be included may leave the brace open; AddCTextFindings makes it
  // stricter for a C source file.
  if (tableBrace_ && depth_ == tableDepth_ && trailerFirst_) {
    Note(Code::kCNoTrailer, tableOpen_.line, tableOpen_.column,
         "no line after the table closes the '{' opened here: fine when a file that includes "
         "this one closes it",
         "otherwise end the file with the line 'CString=};'");
    return true;
  }
  // The innermost bracket left open, or the table's when that is all.
  const Open& open = stack_[depth_ - 1];
  if (open.afterTable && !openerAfterTold_) {
    TellOpenerAfterTable(open);
    return true;
  }
  // "= {{" before the table, "};" after it.
  const bool doubled =
      !tableBrace_ && tableDepth_ == depth_ + 1 && open.c == '{' && tableOpen_.line == open.line;
  const Open& told = open;
  Note(Code::kCUnbalanced, told.line, told.column,
       doubled ? std::string("two '{' open the array here, and the lines after the table close one")
               : "this " + Quoted(open.c) + " is never closed",
       doubled ? "write one '{' here, or close both after the table" : "close it after the table");
  return true;
}

}  // namespace zp5::check

namespace zp5::check {

namespace {

// A configuration line as zp5 reads it, found again by the locating pass.
struct FoundLine {
  bool found = false;
  uint64_t number = 0;
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t crs = 0;
  uint64_t textLength = 0;
  std::string head;
  LineKind kind = LineKind::kSkipped;
  // Only the first kLineHeadSize characters are stored, so a larger textLength tells that the head
  // is cut.
  LineView View() const { return {number, head, textLength > head.size(), offset, length, crs}; }
};

// What the locating pass looks for: the "CString=" lines of `ordinals`
// (counted from 0 in file order) and, for each, the line after it.
struct Wanted {
  uint64_t ordinal = 0;
  FoundLine line;
  FoundLine next;
};

// Reads `input` from its start as zp5 does (every CR dropped, a Ctrl-Z
// ends the data, lines end at LF) and fills `wanted`, sorted by ordinal.
void FindCStringLines(CheckInput& input, std::vector<Wanted>& wanted) {
  if (wanted.empty() || !input.Open()) {
    return;
  }
  constexpr std::size_t kBlock = 1 << 16;
  std::vector<char> block(kBlock);
  FoundLine line;
  uint64_t offset = 0;
  uint64_t ordinal = 0;
  std::size_t next = 0;     // the first entry of `wanted` still looked for
  Wanted* after = nullptr;  // whose next line this is
  bool done = false;
  // Finishes the line just read. It is first given to the entry waiting for its following line,
  // and only then matched as a "CString=" line, because one line can be both.
  const auto endLine = [&] {
    line.kind = GetLineKind(line.head);
    line.found = true;
    if (after != nullptr) {
      after->next = line;
      after = nullptr;
    }
    if (line.kind == LineKind::kCString) {
      while (next < wanted.size() && wanted[next].ordinal == ordinal) {
        wanted[next].line = line;
        after = &wanted[next];
        ++next;
      }
      ++ordinal;
    }
    done = next == wanted.size() && after == nullptr;
    line = {};
  };
  uint64_t number = 1;
  while (!done) {
    const ReadResult read = input.Read(block.data(), block.size());
    // An interrupted read is tried again. The end of the data or an error ends the loop, and
    // entries not reached keep found = false, which AddCTextFindings skips.
    if (read.status == ReadStatus::kInterrupted) {
      continue;
    }
    if (read.status != ReadStatus::kData) {
      break;
    }
    for (std::size_t i = 0; i < read.size && !done; ++i) {
      const char c = block[i];
      ++offset;
      if (c == '\x1a') {
        done = true;
        break;
      }
      // `length` counts CR and LF, while `head` and `textLength` leave both out. Together with
      // `crs` that allows going from a place in the text to one in the file.
      ++line.length;
      if (c == '\r') {
        ++line.crs;
      } else if (c == '\n') {
        line.number = number;
        endLine();
        ++number;
        // Set after endLine, which has just reset `line`; `offset` is already past the LF and so
        // is the start of the next line.
        line.offset = offset;
      } else {
        if (line.head.size() < kLineHeadSize) {
          line.head += c;
        }
        ++line.textLength;
      }
    }
  }
  // The last line may have no LF; it is taken as long as it holds at least one byte.
  if (!done && line.length != 0) {
    line.number = number;
    endLine();
  }
  input.Close();
}

// "pwm.c", "fw/pwm.cpp": a file compiled on its own, not included.
bool IsCSourceName(std::string_view name) {
  constexpr std::array<std::string_view, 4> kSuffixes = {".c", ".cc", ".cpp", ".cxx"};
  return std::any_of(kSuffixes.begin(), kSuffixes.end(), [name](std::string_view suffix) {
    // The name must be longer than the suffix, so ".c" alone is no source name. The comparison
    // minds upper and lower case.
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
  });
}

}  // namespace

// Turns notes, which name places in the output, into findings that name places in the
// configuration. The input is read a second time, and only if there are notes.
void AddCTextFindings(const CText& text, uint64_t leaderLines, std::string_view output,
                      CheckInput& input, FindingList& findings) {
  if (text.notes().empty()) {
    return;
  }
  std::vector<Wanted> wanted;
  std::vector<uint64_t> ordinals;
  for (const CTextNote& note : text.notes()) {
    const uint64_t ordinal =
        note.outputLine < leaderLines ? note.outputLine : note.outputLine - CText::kTableLines;
    ordinals.push_back(ordinal);
    wanted.push_back({ordinal, {}, {}});
  }
  // FindCStringLines goes through the file once and needs ascending ordinals. `ordinals` keeps the
  // order of the notes, so that findings are added in that order.
  std::sort(wanted.begin(), wanted.end(),
            [](const Wanted& a, const Wanted& b) { return a.ordinal < b.ordinal; });
  FindCStringLines(input, wanted);
  const uint64_t valueStart = kCStringKey.size();
  for (std::size_t i = 0; i < text.notes().size(); ++i) {
    const CTextNote& note = text.notes()[i];
    const auto at =
        std::lower_bound(wanted.begin(), wanted.end(), ordinals[i],
                         [](const Wanted& w, uint64_t ordinal) { return w.ordinal < ordinal; });
    if (at == wanted.end() || at->ordinal != ordinals[i] || !at->line.found) {
      continue;
    }
    std::string message = note.message;
    std::string fix = note.fix;
    Code code = note.code;
    if (code == Code::kCNoTrailer && IsCSourceName(output)) {
      code = Code::kCUnbalanced;
      message =
          "no line after the table closes the '{' opened here, and a C source file is "
          "compiled on its own";
      fix = "end the file with the line 'CString=};'";
    }
    if (note.continuation) {
      if (at->next.found && at->next.kind == LineKind::kCString) {
        continue;  // a C line continued on the next "CString=" line, as meant
      }
      if (!at->next.found) {
        message += ", but it is the configuration's last line";
        fix = "remove the backslash";
      } else {
        const std::string n = std::to_string(at->next.number);
        message += ", but line " + n + " after it is no \"CString=\" line";
        message += at->next.kind == LineKind::kSkipped
                       ? ": zp5 copies none of it, and the C goes on with another line"
                       : ": the C goes on with another line of the output";
        fix = at->next.kind == LineKind::kSkipped
                  ? "start line " + n + " with 'CString=', or remove the backslash"
                  : "remove the backslash";
      }
    }
    // The note's column counts from 0 within the value, while the finding's counts from 1 within
    // the line. With a key of 8 bytes, column 0 becomes 9. The edits below stay counted from 0, so
    // they get no + 1.
    Finding finding = MakeFinding(code, at->line.View(), valueStart + note.column + 1,
                                  std::move(message), std::move(fix));
    for (const CTextEdit& edit : note.edits) {
      finding.edits.push_back({valueStart + edit.column, edit.length, edit.text});
    }
    findings.Add(std::move(finding));
  }
}

}  // namespace zp5::check
