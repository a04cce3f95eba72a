// Line marking: where the LF bytes of a buffer stand, as one bit per byte,
// whether its CR bytes all end lines, and whether it holds a Ctrl-Z. Pure
// functions over memory, with a scalar path for every processor and vector
// paths where the build has them.
#ifndef ZP5_LINE_MARKS_H
#define ZP5_LINE_MARKS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu_features.h"

namespace zp5 {

/// The first `byte` from `first` to before `last`, or `last` when there is
/// none: the C library's memchr, and on WebAssembly, whose memchr goes a
/// word at a time, a loop of 16-byte SIMD steps. Reads nothing past `last`.
/// FindByteOrEnd("ab\ncd", end, '\n') -> the LF; (.., '\r') -> end.
#ifdef ZP5_HAVE_WASM_SIMD
const char* FindByteOrEnd(const char* first, const char* last, char byte);
#else
inline const char* FindByteOrEnd(const char* first, const char* last, char byte) {
  const void* found = std::memchr(first, byte, static_cast<std::size_t>(last - first));
  return found != nullptr ? static_cast<const char*>(found) : last;
}
#endif

/// What a buffer holds besides its lines' bytes.
enum class ChunkKind : uint8_t {
  kPlain,  ///< no CR
  kCrLf,   ///< every CR stands right before an LF, or is the very last byte
  kOther,  ///< a CR elsewhere
};

struct LineMarks {
  ChunkKind kind = ChunkKind::kPlain;
  bool hasCtrlZ = false;  ///< a 0x1A byte occurs
  bool operator==(const LineMarks&) const = default;
};

/// Marks every LF among the `size` bytes at `data`: bit i % 64 of
/// newlines[i / 64] is set when data[i] is an LF. Reads whole blocks of 64
/// bytes, up to 63 bytes past the data; marks past it are cleared, and
/// newlines[] needs (size + 63) / 64 words. Returns what else the bytes hold.
/// "ab\ncd\r\n" -> marks at 2 and 6, kCrLf; "a\rb\n" -> kOther; "a\n\r" ->
/// kCrLf (the last CR's line goes on past the buffer).
/// Chooses the fastest path the processor has; all give the same result.
LineMarks MarkNewlines(const char* data, std::size_t size, uint64_t* newlines);

/// The same, one byte at a time.
LineMarks MarkNewlinesScalar(const char* data, std::size_t size, uint64_t* newlines);

#ifdef ZP5_HAVE_SSE2
/// The same in SSE2 steps of 16 bytes.
LineMarks MarkNewlinesSse2(const char* data, std::size_t size, uint64_t* newlines);
#endif

#ifdef ZP5_HAVE_AVX2
/// The same in one pass of AVX2 steps of 32 bytes; only where HasAvx2().
LineMarks MarkNewlinesAvx2(const char* data, std::size_t size, uint64_t* newlines);
#endif

#ifdef ZP5_HAVE_WASM_SIMD
/// The same in one pass of WebAssembly SIMD steps of 16 bytes.
LineMarks MarkNewlinesWasmSimd(const char* data, std::size_t size, uint64_t* newlines);
#endif

}  // namespace zp5

#endif  // ZP5_LINE_MARKS_H
