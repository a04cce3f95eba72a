// The bulk copy of line values: from a chunk whose lines are marked, the
// values of a run of complete lines that the caller's key test accepts go
// straight from the input chunk into the output buffer. The scans decide
// what a key is; this only moves bytes.
#ifndef ZP5_LINE_VALUES_H
#define ZP5_LINE_VALUES_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "cpu_features.h"
#include "dos_text_in.h"
#include "dos_text_out.h"

#ifdef ZP5_HAVE_WASM_SIMD
#include <wasm_simd128.h>
#endif

namespace zp5 {

/// PutDosLineValues without a search: each skipped line is tested alone.
struct NoLineSearch {};

/// The lines a bulk pass with a search took, and of them the keyed ones.
struct TakenLines {
  uint64_t lines = 0;
  uint64_t keyed = 0;
};

namespace line_values_detail {

// The copies move whole blocks: a value's last block runs past its end (up
// to 63 bytes: the bytes past it are overwritten by the next value or lie
// past the used part), into the slack behind both buffers.
constexpr std::size_t kBlockSize = 32;

struct CopyBlock {
  ZP5_ALWAYS_INLINE static void Copy(char* to, const char* from) {
    std::memcpy(to, from, kBlockSize);
  }
};

#ifdef ZP5_HAVE_AVX2
// A block as one vector: in the AVX2 path a single load and store (a
// 32-byte memcpy is split in two 16-byte moves by the compiler's generic
// tuning). The loop is inlined into that path, so no intrinsic is named here.
struct CopyBlockAvx2 {
  using Bytes [[gnu::vector_size(kBlockSize), gnu::aligned(1)]] = char;
  ZP5_ALWAYS_INLINE static void Copy(char* to, const char* from) {
    Bytes bytes;
    std::memcpy(&bytes, from, kBlockSize);
    std::memcpy(to, &bytes, kBlockSize);
  }
};
#endif

#ifdef ZP5_HAVE_WASM_SIMD
// A block as two WebAssembly vectors: two loads and two stores, where a
// 32-byte memcpy may come out as a call or as narrower moves.
struct CopyBlockWasmSimd {
  ZP5_ALWAYS_INLINE static void Copy(char* to, const char* from) {
    const v128_t low = wasm_v128_load(from);
    const v128_t high = wasm_v128_load(from + 16);
    wasm_v128_store(to, low);
    wasm_v128_store(to + 16, high);
  }
};
#endif

// Where a bulk copy stopped: the start of the first line it left, and the
// bytes it wrote.
struct CopiedValues {
  std::size_t next = 0;
  std::size_t written = 0;
};

// The same for a copy with a search, with the lines it took and how many of
// them were keyed.
struct CountedValues {
  std::size_t next = 0;
  std::size_t written = 0;
  uint64_t keyed = 0;
  uint64_t lines = 0;  // counted from the marks once the copy is done
};

template <class LineSearch>
inline constexpr bool kSearches = !std::is_same_v<LineSearch, NoLineSearch>;

template <class LineSearch>
using CopyResult = std::conditional_t<kSearches<LineSearch>, CountedValues, CopiedValues>;

// Where the copy stopped, as its kind of copy tells it.
template <class LineSearch>
ZP5_ALWAYS_INLINE CopyResult<LineSearch> Stopped(std::size_t next, std::size_t written,
                                                 uint64_t keyed) {
  if constexpr (kSearches<LineSearch>) {
    return {next, written, keyed};
  } else {
    (void)keyed;
    return {next, written};
  }
}

// The LF marks from chunk[from] to before chunk[to].
ZP5_ALWAYS_INLINE uint64_t CountMarks(const uint64_t* newlines, std::size_t from, std::size_t to) {
  if (from >= to) {
    return 0;
  }
  const std::size_t first = from / 64;
  const std::size_t last = to / 64;  // read only when `to` is inside it
  const uint64_t head = ~uint64_t{0} << (from % 64);
  const uint64_t tail = to % 64 == 0 ? 0 : ~(~uint64_t{0} << (to % 64));
  if (first == last) {
    return static_cast<uint64_t>(std::popcount(newlines[first] & head & tail));
  }
  auto count = static_cast<uint64_t>(std::popcount(newlines[first] & head));
  std::size_t word = first + 1;
  uint64_t more[4] = {};  // four sums apart: no wait for the one before
  for (; word + 4 <= last; word += 4) {
    for (std::size_t i = 0; i < 4; ++i) {
      more[i] += static_cast<uint64_t>(std::popcount(newlines[word + i]));
    }
  }
  for (; word < last; ++word) {
    count += static_cast<uint64_t>(std::popcount(newlines[word]));
  }
  count += more[0] + more[1] + more[2] + more[3];
  if (tail != 0) {
    count += static_cast<uint64_t>(std::popcount(newlines[last] & tail));
  }
  return count;
}

// The marked lines from the one at lines.start on: while isKeyed(line)
// holds for a complete line (its bytes up to and including the LF, as they
// stand in the chunk), the value after its first `keySize` bytes is copied
// to `to`, in whole blocks of Block::Copy; with kCrLf a CR before the LF is
// dropped. A complete line that isKeyed refuses and isSkipped accepts is
// passed over; with a search (LineSearch other than NoLineSearch), so are
// the lines up to the one it returns for it. Stops at the first line both
// tests refuse, a skipped line the search returns, or one that goes on past
// the chunk.
template <bool kCrLf, class Block, class KeyTest, class SkipTest, class LineSearch>
ZP5_ALWAYS_INLINE CopyResult<LineSearch> CopyKeyedValues(
    const MarkedLines& lines, std::size_t keySize, const KeyTest& isKeyed,
    const SkipTest& isSkipped, const LineSearch& nextLooked, char* const to) {
  // Locals throughout, and pointers rather than offsets: the copies could
  // alias anything held in memory, and the loop runs once a line.
  const char* const chunk = lines.chunk;
  const uint64_t* word = lines.newlines + lines.start / 64;
  const uint64_t* const endWord = lines.newlines + (lines.size + 63) / 64;
  // Past the first byte *word marks: an LF marked at bit i ends its line at wordEnds[i].
  const char* wordEnds = chunk + lines.start / 64 * 64 + 1;
  const char* start = chunk + lines.start;
  uint64_t marks = *word & (~uint64_t{0} << (lines.start % 64));
  char* out = to;
  uint64_t keyed = 0;
  // The line the search last returned: a skipped line there is one it wants.
  [[maybe_unused]] std::size_t looked = SIZE_MAX;
  for (;;) {
    while (marks == 0) {
      if (++word == endWord) {
        return Stopped<LineSearch>(static_cast<std::size_t>(start - chunk),
                                   static_cast<std::size_t>(out - to), keyed);
      }
      wordEnds += 64;
      marks = *word;
    }
    // One pass a line, with the test for the next at its end: a keyed line
    // and a line passed over each take a single jump.
    do {
      const char* const lineEnd = wordEnds + static_cast<unsigned>(std::countr_zero(marks));
      marks &= marks - 1;
      const std::string_view line(start, static_cast<std::size_t>(lineEnd - start));
      if (isKeyed(line)) [[likely]] {
        if constexpr (kSearches<LineSearch>) {
          ++keyed;
        }
        const char* const value = start + keySize;
        // Two blocks at once cover most values; a value holds at least its LF.
        Block::Copy(out, value);
        Block::Copy(out + kBlockSize, value + kBlockSize);
        if (lineEnd - value > static_cast<std::ptrdiff_t>(2 * kBlockSize)) [[unlikely]] {
          for (const char* from = value + 2 * kBlockSize; from < lineEnd; from += kBlockSize) {
            Block::Copy(out + (from - value), from);
          }
        }
        out += lineEnd - value;
        if (kCrLf && lineEnd[-2] == '\r') {  // inside the value: a key holds no CR
          out[-2] = '\n';
          out -= 1;
        }
      } else if (!isSkipped(line)) [[unlikely]] {
        return Stopped<LineSearch>(static_cast<std::size_t>(start - chunk),
                                   static_cast<std::size_t>(out - to), keyed);
      } else if constexpr (kSearches<LineSearch>) {
        const auto at = static_cast<std::size_t>(start - chunk);
        if (at != looked) {
          looked = nextLooked(lines, at);
        }
        if (looked == at || looked >= lines.size) {
          return Stopped<LineSearch>(looked, static_cast<std::size_t>(out - to), keyed);
        }
        // The lines before `looked` are passed unseen.
        start = chunk + looked;
        word = lines.newlines + looked / 64;
        wordEnds = chunk + looked / 64 * 64 + 1;
        marks = *word & (~uint64_t{0} << (looked % 64));
        continue;
      }
      start = lineEnd;
    } while (marks != 0);
  }
}

// With a search, the lines from lines.start to where the copy stopped.
template <class Copied>
ZP5_ALWAYS_INLINE Copied CountedLines(const MarkedLines& lines, Copied copied) {
  if constexpr (std::is_same_v<Copied, CountedValues>) {
    copied.lines = CountMarks(lines.newlines, lines.start, copied.next);
  }
  return copied;
}

#ifdef ZP5_HAVE_AVX2
// The same loop with the copies in single AVX2 moves (and the count of the
// lines in POPCNT steps).
template <bool kCrLf, class KeyTest, class SkipTest, class LineSearch>
ZP5_TARGET_AVX2 CopyResult<LineSearch> CopyKeyedValuesAvx2(const MarkedLines& lines,
                                                           std::size_t keySize,
                                                           const KeyTest& isKeyed,
                                                           const SkipTest& isSkipped,
                                                           const LineSearch& nextLooked, char* to) {
  return CountedLines(lines, CopyKeyedValues<kCrLf, CopyBlockAvx2>(lines, keySize, isKeyed,
                                                                   isSkipped, nextLooked, to));
}
#endif

template <bool kCrLf, class KeyTest, class SkipTest, class LineSearch>
CopyResult<LineSearch> CopyKeyedValuesOnThisProcessor(const MarkedLines& lines, std::size_t keySize,
                                                      const KeyTest& isKeyed,
                                                      const SkipTest& isSkipped,
                                                      const LineSearch& nextLooked, char* to) {
#ifdef ZP5_HAVE_AVX2
  if (HasAvx2()) {
    return CopyKeyedValuesAvx2<kCrLf>(lines, keySize, isKeyed, isSkipped, nextLooked, to);
  }
#endif
#ifdef ZP5_HAVE_WASM_SIMD
  using Block = CopyBlockWasmSimd;
#else
  using Block = CopyBlock;
#endif
  return CountedLines(
      lines, CopyKeyedValues<kCrLf, Block>(lines, keySize, isKeyed, isSkipped, nextLooked, to));
}

}  // namespace line_values_detail

/// Copies the values of the lines that follow in `in`, as long as each one
/// passes isKeyed: the bytes after its first `keySize` bytes, line break
/// included, as PutDosText would write them. isKeyed accepts only lines that
/// start with `keySize` bytes other than LF (a key). isKeyed sees each complete line
/// as it stands in the chunk, LF included; a CR in it can only stand right
/// before that LF, so a key (which holds no CR or LF) is found in it exactly
/// where it is found in the line with its CR dropped. Stops in front of the
/// first line the test refuses, and wherever a line cannot be handled in
/// bulk (it goes on in the next chunk, or the chunk holds a CR that does not
/// end a line, or the host's line end is CR LF): the caller reads that one
/// with GetDosLineStart, and the next run starts after it.
/// A complete line that isKeyed refuses and isSkipped accepts (seeing it as
/// isKeyed does) is passed over: the caller would have read past it unseen.
/// With a search, such a line is passed over only with the lines that
/// follow it up to nextLooked(lines, start), a std::size_t: the start of
/// the next line to look at (`start` itself, or a skipped line it returned
/// before, stops there; the end of the complete lines ends the run); the
/// lines between must be ones isKeyed refuses and isSkipped accepts.
/// Returns, when given a search, how many lines it took and how many of
/// them were keyed (with none, two zeros).
/// "CString=a\nCString=b\nmaxZP5=1\n" with a test for "CString=" -> "a\nb\n",
/// in front of "maxZP5=1"; with "; note\n" between the two values and a skip
/// test for ';', the same.
template <class KeyTest, class SkipTest, class LineSearch = NoLineSearch>
TakenLines PutDosLineValues(DosTextIn& in, std::size_t keySize, const KeyTest& isKeyed,
                            const SkipTest& isSkipped, DosTextOut& out,
                            const LineSearch& nextLooked = {}) {
  MarkedLines lines;
  if (!GetMarkedLines(in, lines)) {
    return {};
  }
  // The values copied from here on take at most the rest of the chunk, and
  // the last copy 63 bytes of slack: with that much room no line needs a check.
  char* const to = ReserveDosText(out, lines.size - lines.start);
  if (to == nullptr) {
    return {};
  }
  const auto copied = lines.crLf ? line_values_detail::CopyKeyedValuesOnThisProcessor<true>(
                                       lines, keySize, isKeyed, isSkipped, nextLooked, to)
                                 : line_values_detail::CopyKeyedValuesOnThisProcessor<false>(
                                       lines, keySize, isKeyed, isSkipped, nextLooked, to);
  SkipMarkedLines(in, copied.next);
  CommitDosText(out, copied.written);
  if constexpr (line_values_detail::kSearches<LineSearch>) {
    return {copied.lines, copied.keyed};
  } else {
    return {};
  }
}

}  // namespace zp5

#endif  // ZP5_LINE_VALUES_H
