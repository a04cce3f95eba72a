// Line marking in three paths: scalar, SSE2 and AVX2.
#include "line_marks.h"

#include <cstring>

#ifdef ZP5_HAVE_AVX2
#include <immintrin.h>
#elif defined(ZP5_HAVE_SSE2)
#include <emmintrin.h>
#endif

namespace zp5 {

namespace {

constexpr std::size_t kBlock = 64;  // bytes per word of marks

// The marks of the bytes equal to `byte` among the 64 at `data`.
uint64_t MarkBytesScalar(const char* data, char byte) {
  uint64_t marks = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    marks |= uint64_t{data[i] == byte} << i;
  }
  return marks;
}

#ifdef ZP5_HAVE_SSE2
uint64_t MarkBytesSse2(const char* data, char byte) {
  const __m128i wanted = _mm_set1_epi8(byte);
  uint64_t marks = 0;
  for (std::size_t part = 0; part < kBlock; part += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + part));
    marks |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))}
             << part;
  }
  return marks;
}
#endif

// Clears the marks past the data in its last word.
void ClearMarksPastData(std::size_t size, uint64_t* newlines) {
  if (size % kBlock != 0) {
    newlines[size / kBlock] &= (uint64_t{1} << (size % kBlock)) - 1;
  }
}

// True when every CR among the `size` bytes at `data` stands right before
// an LF of newlines[] (a CR at the very end has none).
template <uint64_t (*kMarkBytes)(const char*, char)>
bool EveryCrBeforeLf(const char* data, std::size_t size, const uint64_t* newlines) {
  const std::size_t words = (size + kBlock - 1) / kBlock;
  for (std::size_t word = 0; word < words; ++word) {
    uint64_t crs = kMarkBytes(data + word * kBlock, '\r');
    if (word == size / kBlock) {
      crs &= (uint64_t{1} << (size % kBlock)) - 1;
    }
    const uint64_t nextLf = word + 1 < words ? newlines[word + 1] << 63 : 0;
    if ((crs & ~((newlines[word] >> 1) | nextLf)) != 0) {
      return false;
    }
  }
  return true;
}

template <uint64_t (*kMarkBytes)(const char*, char)>
ChunkKind MarkNewlinesWith(const char* data, std::size_t size, uint64_t* newlines) {
  for (std::size_t block = 0; block < size; block += kBlock) {
    newlines[block / kBlock] = kMarkBytes(data + block, '\n');
  }
  ClearMarksPastData(size, newlines);
  if (std::memchr(data, '\r', size) == nullptr) {
    return ChunkKind::kPlain;
  }
  return EveryCrBeforeLf<kMarkBytes>(data, size, newlines) ? ChunkKind::kCrLf : ChunkKind::kOther;
}

}  // namespace

ChunkKind MarkNewlinesScalar(const char* data, std::size_t size, uint64_t* newlines) {
  return MarkNewlinesWith<MarkBytesScalar>(data, size, newlines);
}

#ifdef ZP5_HAVE_SSE2
ChunkKind MarkNewlinesSse2(const char* data, std::size_t size, uint64_t* newlines) {
  return MarkNewlinesWith<MarkBytesSse2>(data, size, newlines);
}
#endif

#ifdef ZP5_HAVE_AVX2
// One pass: the LF marks 64 bytes at a time, and whether a CR occurs.
ZP5_TARGET_AVX2 ChunkKind MarkNewlinesAvx2(const char* data, std::size_t size, uint64_t* newlines) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  __m256i crSeen = _mm256_setzero_si256();
  for (std::size_t block = 0; block < size; block += kBlock) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + block + 32));
    const auto lowMarks = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf)));
    const auto highMarks = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf)));
    newlines[block / kBlock] = lowMarks | (uint64_t{highMarks} << 32);
    crSeen = _mm256_or_si256(
        crSeen, _mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr)));
  }
  ClearMarksPastData(size, newlines);
  // A CR among the bytes read past the data counts too; the check below
  // looks at the data alone.
  if (_mm256_testz_si256(crSeen, crSeen) != 0) {
    return ChunkKind::kPlain;
  }
  if (std::memchr(data, '\r', size) == nullptr) {
    return ChunkKind::kPlain;
  }
  return EveryCrBeforeLf<MarkBytesSse2>(data, size, newlines) ? ChunkKind::kCrLf
                                                              : ChunkKind::kOther;
}
#endif

ChunkKind MarkNewlines(const char* data, std::size_t size, uint64_t* newlines) {
#ifdef ZP5_HAVE_AVX2
  if (HasAvx2()) {
    return MarkNewlinesAvx2(data, size, newlines);
  }
#endif
#ifdef ZP5_HAVE_SSE2
  return MarkNewlinesSse2(data, size, newlines);
#else
  return MarkNewlinesScalar(data, size, newlines);
#endif
}

}  // namespace zp5
