// Line marking in four paths: scalar, SSE2, AVX2 and WebAssembly SIMD.
#include "line_marks.h"

#include <bit>
#include <cstring>

#ifdef ZP5_HAVE_AVX2
#include <immintrin.h>
#elif defined(ZP5_HAVE_SSE2)
#include <emmintrin.h>
#endif
#ifdef ZP5_HAVE_WASM_SIMD
#include <wasm_simd128.h>
#endif

namespace zp5 {

namespace {

constexpr std::size_t kBlock = 64;  // bytes per word of marks
constexpr char kCtrlZByte = '\x1a';

// The bits of the bytes that lie inside the data in the word at `block`.
uint64_t DataBits(std::size_t block, std::size_t size) {
  return size - block >= kBlock ? ~uint64_t{0} : (uint64_t{1} << (size - block)) - 1;
}

// True when every CR of a word stands right before an LF: `crs` and `lfs`
// are the word's marks, `nextLfs` those of the next word (0 past the data),
// `lastByte` the bit of the data's last byte in this word (0 if elsewhere).
bool CrsEndLines(uint64_t crs, uint64_t lfs, uint64_t nextLfs, uint64_t lastByte) {
  return (crs & ~((lfs >> 1) | (nextLfs << 63) | lastByte)) == 0;
}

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

// True when every CR of the data stands right before an LF of newlines[],
// or is its last byte: one loop for every path, which passes the marking of
// 64 bytes in its own instructions. Inline, so that the AVX2 path compiles
// it for AVX2.
template <uint64_t (*kMarkBytes)(const char*, char)>
ZP5_ALWAYS_INLINE bool CrsEndLinesEverywhere(const char* data, std::size_t size,
                                             const uint64_t* newlines) {
  for (std::size_t block = 0; block < size; block += kBlock) {
    const std::size_t word = block / kBlock;
    const uint64_t crs = kMarkBytes(data + block, '\r') & DataBits(block, size);
    const uint64_t nextLfs = block + kBlock < size ? newlines[word + 1] : 0;
    const uint64_t lastByte = size - block <= kBlock ? uint64_t{1} << (size - block - 1) : 0;
    if (!CrsEndLines(crs, newlines[word], nextLfs, lastByte)) {
      return false;
    }
  }
  return true;
}

// The LF marks a block at a time, then the CR rule where the data holds CRs.
template <uint64_t (*kMarkBytes)(const char*, char)>
LineMarks MarkNewlinesWith(const char* data, std::size_t size, uint64_t* newlines) {
  for (std::size_t block = 0; block < size; block += kBlock) {
    newlines[block / kBlock] = kMarkBytes(data + block, '\n') & DataBits(block, size);
  }
  LineMarks marks;
  marks.hasCtrlZ = std::memchr(data, kCtrlZByte, size) != nullptr;
  if (std::memchr(data, '\r', size) == nullptr) {
    return marks;
  }
  marks.kind = CrsEndLinesEverywhere<kMarkBytes>(data, size, newlines) ? ChunkKind::kCrLf
                                                                       : ChunkKind::kOther;
  return marks;
}

}  // namespace

LineMarks MarkNewlinesScalar(const char* data, std::size_t size, uint64_t* newlines) {
  return MarkNewlinesWith<MarkBytesScalar>(data, size, newlines);
}

#ifdef ZP5_HAVE_SSE2
LineMarks MarkNewlinesSse2(const char* data, std::size_t size, uint64_t* newlines) {
  return MarkNewlinesWith<MarkBytesSse2>(data, size, newlines);
}
#endif

#ifdef ZP5_HAVE_AVX2
namespace {

ZP5_TARGET_AVX2 uint64_t MarkBytesAvx2(__m256i low, __m256i high, __m256i wanted) {
  const auto lowMarks = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
  const auto highMarks =
      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
  return lowMarks | (uint64_t{highMarks} << 32);
}

// The bytes of `bytes` that are a CR or a Ctrl-Z, as 0xff, in one table
// look-up and one comparison: each byte looks up the byte it would have to be
// by its low four bits (0x0d for 13, 0x1a for 10, else 0xff, which no byte
// that looks it up equals: 0xff itself has its top bit set, and those bytes
// look up 0).
ZP5_TARGET_AVX2 __m256i CrOrCtrlZBytes(__m256i bytes) {
  const __m256i wanted =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, kCtrlZByte, -1, -1, '\r', -1, -1,  //
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, kCtrlZByte, -1, -1, '\r', -1, -1);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(wanted, bytes), bytes);
}

ZP5_TARGET_AVX2 __m256i Load(const char* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// The bytes of `bytes` that are a CR not followed by an LF, as 0xff:
// `next` holds the 32 bytes one on from `bytes`.
ZP5_TARGET_AVX2 __m256i StrayCrBytes(__m256i bytes, __m256i next) {
  return _mm256_andnot_si256(_mm256_cmpeq_epi8(next, _mm256_set1_epi8('\n')),
                             _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')));
}

ZP5_TARGET_AVX2 __m256i CtrlZBytes(__m256i low, __m256i high) {
  const __m256i ctrlZ = _mm256_set1_epi8(kCtrlZByte);
  return _mm256_or_si256(_mm256_cmpeq_epi8(low, ctrlZ), _mm256_cmpeq_epi8(high, ctrlZ));
}

// A block of 64 bytes from the CR and Ctrl-Z loop on: its LF marks, with
// its stray CRs (each CR held against the byte after it, read in loads one
// byte on, so a byte must follow the block) and its Ctrl-Z bytes added to
// `strays` and `ctrlZs`.
ZP5_ALWAYS_INLINE ZP5_TARGET_AVX2 uint64_t MarkBlockWithCrs(const char* bytes, __m256i& strays,
                                                            __m256i& ctrlZs) {
  const __m256i low = Load(bytes);
  const __m256i high = Load(bytes + 32);
  strays = _mm256_or_si256(strays, _mm256_or_si256(StrayCrBytes(low, Load(bytes + 1)),
                                                   StrayCrBytes(high, Load(bytes + 33))));
  ctrlZs = _mm256_or_si256(ctrlZs, CtrlZBytes(low, high));
  return MarkBytesAvx2(low, high, _mm256_set1_epi8('\n'));
}

}  // namespace

// The LF marks 64 bytes at a time, in one pass. Up to the first block that
// holds a CR or a Ctrl-Z it asks only whether one is there (one table
// look-up a half); from that block on it notes any Ctrl-Z and holds each
// CR to the CR rule against the byte after it, in vectors, and the last
// block (the one no byte follows) in marks.
ZP5_TARGET_AVX2 LineMarks MarkNewlinesAvx2(const char* data, std::size_t size, uint64_t* newlines) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const std::size_t wholeBlocks = size / kBlock * kBlock;
  std::size_t block = 0;
  // Up to the first block that holds a CR or a Ctrl-Z: the LF marks alone,
  // two blocks a step while two are left.
  for (; block + 2 * kBlock <= wholeBlocks; block += 2 * kBlock) {
    const char* const bytes = data + block;
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64));
    const __m256i b3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 96));
    const __m256i others = _mm256_or_si256(_mm256_or_si256(CrOrCtrlZBytes(b0), CrOrCtrlZBytes(b1)),
                                           _mm256_or_si256(CrOrCtrlZBytes(b2), CrOrCtrlZBytes(b3)));
    if (_mm256_testz_si256(others, others) == 0) {
      break;  // these blocks again, one at a time
    }
    newlines[block / kBlock] = MarkBytesAvx2(b0, b1, lf);
    newlines[block / kBlock + 1] = MarkBytesAvx2(b2, b3, lf);
  }
  for (; block < wholeBlocks; block += kBlock) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + block + 32));
    const __m256i others = _mm256_or_si256(CrOrCtrlZBytes(low), CrOrCtrlZBytes(high));
    if (_mm256_testz_si256(others, others) == 0) {
      break;  // this block again, in the loops below
    }
    newlines[block / kBlock] = MarkBytesAvx2(low, high, lf);
  }
  // The loops stopped at a block that holds a CR or a Ctrl-Z: with no
  // Ctrl-Z anywhere, a CR.
  const bool stoppedEarly = block < wholeBlocks;
  // From there on the stray CRs and Ctrl-Z bytes too, two blocks a step
  // while a byte follows them.
  __m256i strays = _mm256_setzero_si256();
  __m256i ctrlZs = _mm256_setzero_si256();
  for (; block + 2 * kBlock < size; block += 2 * kBlock) {
    newlines[block / kBlock] = MarkBlockWithCrs(data + block, strays, ctrlZs);
    newlines[block / kBlock + 1] = MarkBlockWithCrs(data + block + kBlock, strays, ctrlZs);
  }
  if (block + kBlock < size) {
    newlines[block / kBlock] = MarkBlockWithCrs(data + block, strays, ctrlZs);
    block += kBlock;
  }
  LineMarks marks;
  marks.hasCtrlZ = _mm256_testz_si256(ctrlZs, ctrlZs) == 0;
  bool anyStray = _mm256_testz_si256(strays, strays) == 0;
  uint64_t lastCrs = 0;
  if (block < size) {  // the last block, whole or not, with the bytes past the data masked off
    const char* const last = data + block;
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last + 32));
    const uint64_t inData = DataBits(block, size);
    const uint64_t lfs = MarkBytesAvx2(low, high, lf) & inData;
    lastCrs = MarkBytesAvx2(low, high, _mm256_set1_epi8('\r')) & inData;
    newlines[block / kBlock] = lfs;
    // Nothing follows it, and a CR may be the data's last byte.
    const uint64_t lastByte = uint64_t{1} << ((size - 1) % kBlock);
    anyStray = anyStray || (lastCrs & ~((lfs >> 1) | lastByte)) != 0;
    const uint64_t lastCtrlZs = MarkBytesAvx2(low, high, _mm256_set1_epi8(kCtrlZByte)) & inData;
    marks.hasCtrlZ = marks.hasCtrlZ || lastCtrlZs != 0;
  }
  const bool anyCr =
      lastCrs != 0 ||
      (stoppedEarly && (!marks.hasCtrlZ || std::memchr(data, '\r', size) != nullptr));
  if (anyCr) {
    marks.kind = anyStray ? ChunkKind::kOther : ChunkKind::kCrLf;
  }
  return marks;
}
#endif

#ifdef ZP5_HAVE_WASM_SIMD
namespace {

// A block of 64 bytes in four vectors.
struct WasmBlock {
  v128_t part[4];
};

ZP5_ALWAYS_INLINE WasmBlock LoadWasmBlock(const char* bytes) {
  return {wasm_v128_load(bytes), wasm_v128_load(bytes + 16), wasm_v128_load(bytes + 32),
          wasm_v128_load(bytes + 48)};
}

// The marks of the bytes equal to `wanted` (splatted) in the block.
ZP5_ALWAYS_INLINE uint64_t MarkBytesWasm(const WasmBlock& block, v128_t wanted) {
  uint64_t marks = 0;
  for (unsigned i = 0; i < 4; ++i) {
    marks |= uint64_t{wasm_i8x16_bitmask(wasm_i8x16_eq(block.part[i], wanted))} << (16 * i);
  }
  return marks;
}

// The bytes of the block that are a CR or a Ctrl-Z, as 0xff, folded into one vector.
ZP5_ALWAYS_INLINE v128_t CrOrCtrlZBytes(const WasmBlock& block) {
  const v128_t cr = wasm_i8x16_splat('\r');
  const v128_t ctrlZ = wasm_i8x16_splat(kCtrlZByte);
  v128_t found = wasm_i64x2_splat(0);
  for (const v128_t part : block.part) {
    found = wasm_v128_or(found, wasm_v128_or(wasm_i8x16_eq(part, cr), wasm_i8x16_eq(part, ctrlZ)));
  }
  return found;
}

// A block of 64 bytes from the CR and Ctrl-Z loop on, as in the AVX2 path:
// its LF marks, with its stray CRs (each CR held against the byte after it,
// read in loads one byte on, so a byte must follow the block) and its
// Ctrl-Z bytes added to `strays` and `ctrlZs`.
ZP5_ALWAYS_INLINE uint64_t MarkWasmBlockWithCrs(const char* bytes, v128_t& strays, v128_t& ctrlZs) {
  const v128_t lf = wasm_i8x16_splat('\n');
  const v128_t cr = wasm_i8x16_splat('\r');
  const v128_t ctrlZ = wasm_i8x16_splat(kCtrlZByte);
  const WasmBlock block = LoadWasmBlock(bytes);
  for (unsigned i = 0; i < 4; ++i) {
    const v128_t next = wasm_v128_load(bytes + 16 * i + 1);
    // wasm_v128_andnot(a, b) is a & ~b: a CR whose next byte is no LF.
    strays = wasm_v128_or(
        strays, wasm_v128_andnot(wasm_i8x16_eq(block.part[i], cr), wasm_i8x16_eq(next, lf)));
    ctrlZs = wasm_v128_or(ctrlZs, wasm_i8x16_eq(block.part[i], ctrlZ));
  }
  return MarkBytesWasm(block, lf);
}

}  // namespace

const char* FindByteOrEnd(const char* first, const char* last, char byte) {
  const v128_t wanted = wasm_i8x16_splat(byte);
  for (; last - first >= 16; first += 16) {
    const uint32_t found = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(first), wanted));
    if (found != 0) {
      return first + std::countr_zero(found);
    }
  }
  for (; first != last && *first != byte; ++first) {
  }
  return first;
}

// The AVX2 path's one pass in 16-byte vectors: the LF marks alone up to the
// first block that holds a CR or a Ctrl-Z, from there on the stray CRs and
// Ctrl-Z bytes too, and the last block (the one no byte follows) in marks.
LineMarks MarkNewlinesWasmSimd(const char* data, std::size_t size, uint64_t* newlines) {
  const v128_t lf = wasm_i8x16_splat('\n');
  const std::size_t wholeBlocks = size / kBlock * kBlock;
  std::size_t block = 0;
  // Up to the first block that holds a CR or a Ctrl-Z, two blocks a step
  // while two are left.
  for (; block + 2 * kBlock <= wholeBlocks; block += 2 * kBlock) {
    const WasmBlock first = LoadWasmBlock(data + block);
    const WasmBlock second = LoadWasmBlock(data + block + kBlock);
    if (wasm_v128_any_true(wasm_v128_or(CrOrCtrlZBytes(first), CrOrCtrlZBytes(second)))) {
      break;  // these blocks again, one at a time
    }
    newlines[block / kBlock] = MarkBytesWasm(first, lf);
    newlines[block / kBlock + 1] = MarkBytesWasm(second, lf);
  }
  for (; block < wholeBlocks; block += kBlock) {
    const WasmBlock bytes = LoadWasmBlock(data + block);
    if (wasm_v128_any_true(CrOrCtrlZBytes(bytes))) {
      break;  // this block again, in the loops below
    }
    newlines[block / kBlock] = MarkBytesWasm(bytes, lf);
  }
  // The loops stopped at a block that holds a CR or a Ctrl-Z: with no
  // Ctrl-Z anywhere, a CR.
  const bool stoppedEarly = block < wholeBlocks;
  v128_t strays = wasm_i64x2_splat(0);
  v128_t ctrlZs = wasm_i64x2_splat(0);
  for (; block + 2 * kBlock < size; block += 2 * kBlock) {
    newlines[block / kBlock] = MarkWasmBlockWithCrs(data + block, strays, ctrlZs);
    newlines[block / kBlock + 1] = MarkWasmBlockWithCrs(data + block + kBlock, strays, ctrlZs);
  }
  if (block + kBlock < size) {
    newlines[block / kBlock] = MarkWasmBlockWithCrs(data + block, strays, ctrlZs);
    block += kBlock;
  }
  LineMarks marks;
  marks.hasCtrlZ = wasm_v128_any_true(ctrlZs);
  bool anyStray = wasm_v128_any_true(strays);
  uint64_t lastCrs = 0;
  if (block < size) {  // the last block, whole or not, with the bytes past the data masked off
    const WasmBlock last = LoadWasmBlock(data + block);
    const uint64_t inData = DataBits(block, size);
    const uint64_t lfs = MarkBytesWasm(last, lf) & inData;
    lastCrs = MarkBytesWasm(last, wasm_i8x16_splat('\r')) & inData;
    newlines[block / kBlock] = lfs;
    // Nothing follows it, and a CR may be the data's last byte.
    const uint64_t lastByte = uint64_t{1} << ((size - 1) % kBlock);
    anyStray = anyStray || (lastCrs & ~((lfs >> 1) | lastByte)) != 0;
    const uint64_t lastCtrlZs = MarkBytesWasm(last, wasm_i8x16_splat(kCtrlZByte)) & inData;
    marks.hasCtrlZ = marks.hasCtrlZ || lastCtrlZs != 0;
  }
  const bool anyCr =
      lastCrs != 0 ||
      (stoppedEarly && (!marks.hasCtrlZ || FindByteOrEnd(data, data + size, '\r') != data + size));
  if (anyCr) {
    marks.kind = anyStray ? ChunkKind::kOther : ChunkKind::kCrLf;
  }
  return marks;
}
#endif

LineMarks MarkNewlines(const char* data, std::size_t size, uint64_t* newlines) {
#ifdef ZP5_HAVE_AVX2
  if (HasAvx2()) {
    return MarkNewlinesAvx2(data, size, newlines);
  }
#endif
#ifdef ZP5_HAVE_SSE2
  return MarkNewlinesSse2(data, size, newlines);
#elif defined(ZP5_HAVE_WASM_SIMD)
  return MarkNewlinesWasmSimd(data, size, newlines);
#else
  return MarkNewlinesScalar(data, size, newlines);
#endif
}

}  // namespace zp5
