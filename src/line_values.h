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

#include "cpu_features.h"
#include "dos_text.h"
#include "dos_text_in.h"
#include "dos_text_out.h"

namespace zp5 {

namespace line_values_detail {

// The copies move whole blocks: a value's last block runs past its end (up
// to 63 bytes: the bytes past it are overwritten by the next value or lie
// past the used part), into the slack behind both buffers.
constexpr std::size_t kBlockSize = 32;

ZP5_ALWAYS_INLINE void CopyBlock(char* to, const char* from) { std::memcpy(to, from, kBlockSize); }

// The lines of one marked chunk from the one at `start` on: while
// isKeyed(line) holds for a complete line (its bytes up to and including the
// LF, as they stand in the chunk), the value after its first `keySize` bytes
// is copied to buffer + used, in whole blocks; with kCrLf a CR before the LF
// is dropped. Returns the start of the first line left: one
// the test refuses, or one that goes on past the chunk.
template <bool kCrLf, class KeyTest>
ZP5_ALWAYS_INLINE std::size_t CopyKeyedValues(const char* chunk, const uint64_t* newlines,
                                              std::size_t size, std::size_t start,
                                              std::size_t keySize, const KeyTest& isKeyed,
                                              char* buffer, std::size_t& used) {
  const std::size_t words = (size + 63) / 64;
  std::size_t word = start / 64;
  uint64_t marks = newlines[word] & (~uint64_t{0} << (start % 64));
  char* out = buffer + used;  // a local: the copies could alias `used`, kept in memory
  for (;;) {
    while (marks == 0) {
      if (++word == words) {
        used = static_cast<std::size_t>(out - buffer);
        return start;
      }
      marks = newlines[word];
    }
    const std::size_t newline = word * 64 + static_cast<std::size_t>(std::countr_zero(marks));
    if (!isKeyed(std::string_view(chunk + start, newline + 1 - start))) {
      used = static_cast<std::size_t>(out - buffer);
      return start;
    }
    marks &= marks - 1;
    const char* const value = chunk + start + keySize;
    const std::size_t length = newline + 1 - (start + keySize);
    // Two blocks at once cover most values; a value holds at least its LF.
    CopyBlock(out, value);
    CopyBlock(out + kBlockSize, value + kBlockSize);
    for (std::size_t copied = 2 * kBlockSize; copied < length; copied += kBlockSize) {
      CopyBlock(out + copied, value + copied);
    }
    if (kCrLf && chunk[newline - 1] == '\r') {  // inside the value: a key holds no CR
      out[length - 2] = '\n';
      out -= 1;
    }
    out += length;
    start = newline + 1;
  }
}

#ifdef ZP5_HAVE_AVX2
// The same loop with the copies in single AVX2 moves.
template <bool kCrLf, class KeyTest>
ZP5_TARGET_AVX2 std::size_t CopyKeyedValuesAvx2(const char* chunk, const uint64_t* newlines,
                                                std::size_t size, std::size_t start,
                                                std::size_t keySize, const KeyTest& isKeyed,
                                                char* buffer, std::size_t& used) {
  return CopyKeyedValues<kCrLf>(chunk, newlines, size, start, keySize, isKeyed, buffer, used);
}
#endif

template <bool kCrLf, class KeyTest>
std::size_t CopyKeyedValuesOnThisProcessor(const char* chunk, const uint64_t* newlines,
                                           std::size_t size, std::size_t start, std::size_t keySize,
                                           const KeyTest& isKeyed, char* buffer,
                                           std::size_t& used) {
#ifdef ZP5_HAVE_AVX2
  if (HasAvx2()) {
    return CopyKeyedValuesAvx2<kCrLf>(chunk, newlines, size, start, keySize, isKeyed, buffer, used);
  }
#endif
  return CopyKeyedValues<kCrLf>(chunk, newlines, size, start, keySize, isKeyed, buffer, used);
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
/// "CString=a\nCString=b\nmaxZP5=1\n" with a test for "CString=" -> "a\nb\n",
/// in front of "maxZP5=1".
template <class KeyTest>
void PutDosLineValues(DosTextIn& in, std::size_t keySize, const KeyTest& isKeyed, DosTextOut& out) {
  if (kNewline.size() != 1 || in.kind == ChunkKind::kOther || in.next == in.end) {
    return;
  }
  const char* const chunk = in.chunk;
  const auto size = static_cast<std::size_t>(in.end - chunk);
  const auto start = static_cast<std::size_t>(in.next - chunk);
  // The values copied from here on take at most the rest of the chunk, and
  // the last copy 63 bytes of slack: with that much room no line needs a check.
  if (kStreamBufferSize - out.used < size - start) {
    FlushDosTextOut(out);
  }
  std::size_t used = out.used;  // kept apart: the copies may alias out's members
  const std::size_t left =
      in.kind == ChunkKind::kCrLf
          ? line_values_detail::CopyKeyedValuesOnThisProcessor<true>(
                chunk, in.newlines, size, start, keySize, isKeyed, out.buffer, used)
          : line_values_detail::CopyKeyedValuesOnThisProcessor<false>(
                chunk, in.newlines, size, start, keySize, isKeyed, out.buffer, used);
  in.next = chunk + left;
  out.used = used;
}

}  // namespace zp5

#endif  // ZP5_LINE_VALUES_H
