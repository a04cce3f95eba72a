// Line marking: every processor path marks the same LF bytes and tells the
// same kind as the scalar path, on random buffers of every length around the
// 64-byte blocks.
#include "line_marks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zp5 {
namespace {

using MarkFunction = LineMarks (*)(const char*, std::size_t, uint64_t*);

struct Path {
  const char* name;
  MarkFunction mark;
};

std::vector<Path> PathsOfThisProcessor() {
  std::vector<Path> paths = {{"dispatch", MarkNewlines}};
#ifdef ZP5_HAVE_SSE2
  paths.push_back({"SSE2", MarkNewlinesSse2});
#endif
#ifdef ZP5_HAVE_AVX2
  if (HasAvx2()) {
    paths.push_back({"AVX2", MarkNewlinesAvx2});
  }
#endif
#ifdef ZP5_HAVE_WASM_SIMD
  paths.push_back({"WebAssembly SIMD", MarkNewlinesWasmSimd});
#endif
  return paths;
}

// `size` random bytes with slack behind them: mostly letters, some LF, CR,
// CR LF, Ctrl-Z and NUL, at the rate `special` in 256; the slack holds CR,
// LF and Ctrl-Z too, so that a path that looks past the data shows.
std::string RandomBuffer(std::mt19937& rng, std::size_t size, unsigned special) {
  std::string bytes(size + 64, '\r');
  for (std::size_t i = 0; i < size; ++i) {
    const auto draw = static_cast<unsigned>(rng() % 256);
    if (draw < special) {
      const char choices[] = {'\n', '\r', '\n', '\x1a', '\0'};
      bytes[i] = choices[rng() % 5];
      if (bytes[i] == '\r' && rng() % 2 == 0 && i + 1 < size) {
        bytes[++i] = '\n';
      }
    } else {
      bytes[i] = static_cast<char>('a' + draw % 26);
    }
  }
  for (std::size_t i = size; i + 1 < bytes.size(); i += 3) {
    bytes[i] = '\n';
    bytes[i + 1] = '\x1a';
  }
  return bytes;
}

TEST(LineMarks, EveryPathAgreesWithTheScalarPath) {
  std::mt19937 rng(20261220);
  const std::vector<Path> paths = PathsOfThisProcessor();
  int kinds[3] = {};
  int ctrlZs = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::size_t size = round < 300 ? static_cast<std::size_t>(round) : rng() % 2000;
    const auto special = static_cast<unsigned>(round % 3 == 0 ? 0 : 1 + rng() % 60);
    const std::string bytes = RandomBuffer(rng, size, special);
    const std::size_t words = (size + 63) / 64 + 1;
    std::vector<uint64_t> expected(words, 0);
    const LineMarks kind = MarkNewlinesScalar(bytes.data(), size, expected.data());
    ++kinds[static_cast<int>(kind.kind)];
    ctrlZs += kind.hasCtrlZ ? 1 : 0;
    for (const Path& path : paths) {
      std::vector<uint64_t> marks(words, ~uint64_t{0});
      marks.back() = 0;  // past the last word a path must not write
      EXPECT_EQ(path.mark(bytes.data(), size, marks.data()), kind)
          << path.name << ", size " << size << ", round " << round;
      EXPECT_EQ(marks, expected) << path.name << ", size " << size << ", round " << round;
    }
  }
  EXPECT_GT(kinds[static_cast<int>(ChunkKind::kPlain)], 0);
  EXPECT_GT(kinds[static_cast<int>(ChunkKind::kCrLf)], 0);
  EXPECT_GT(kinds[static_cast<int>(ChunkKind::kOther)], 0);
  EXPECT_GT(ctrlZs, 0);
}

TEST(LineMarks, TheScalarPathMarksEachLfAndTellsTheKind) {
  struct Case {
    std::string bytes;
    std::vector<std::size_t> lfs;
    ChunkKind kind;
    bool ctrlZ;
  };
  const Case cases[] = {
      {"", {}, ChunkKind::kPlain, false},
      {"ab\ncd\r\n", {2, 6}, ChunkKind::kCrLf, false},
      {"a\rb\n", {3}, ChunkKind::kOther, false},
      {"a\r\r\n", {3}, ChunkKind::kOther, false},
      {"a\n\r", {1}, ChunkKind::kCrLf, false},  // the last CR's line goes on past the buffer
      {"a\r\x1a\n", {3}, ChunkKind::kOther, true},
      {std::string(63, 'x') + "\r\n" + std::string(10, 'y') + "\n",
       {64, 75},
       ChunkKind::kCrLf,
       false},
      // Two whole blocks: a CR LF across their border, a CR as the last byte.
      {std::string(63, 'x') + "\r\n" + std::string(62, 'y') + "\n",
       {64, 127},
       ChunkKind::kCrLf,
       false},
      {std::string(63, 'x') + "\r\n" + std::string(62, 'y') + "\r", {64}, ChunkKind::kCrLf, false},
      {std::string(63, 'x') + "\r\n" + std::string(61, 'y') + "\r\r",
       {64},
       ChunkKind::kOther,
       false},
      {std::string(63, 'x') + "\r", {}, ChunkKind::kCrLf, false},
      {std::string(63, 'x') + "\r" + "x", {}, ChunkKind::kOther, false},
      {std::string(64, 'x') + "\n\r", {64}, ChunkKind::kCrLf, false},
      {std::string(130, 'x') + "\x1a", {}, ChunkKind::kPlain, true},
      // A Ctrl-Z in a whole block before any CR, then lines with LF, CR LF or
      // a stray CR in the blocks after it.
      {std::string(10, 'x') + "\x1a" + std::string(60, 'y') + "\n" + std::string(70, 'z') + "\n",
       {71, 142},
       ChunkKind::kPlain,
       true},
      {std::string(10, 'x') + "\x1a" + std::string(60, 'y') + "\n" + std::string(70, 'z') + "\r\n",
       {71, 143},
       ChunkKind::kCrLf,
       true},
      {std::string(10, 'x') + "\x1a" + std::string(60, 'y') + "\r" + std::string(70, 'z') + "\n",
       {142},
       ChunkKind::kOther,
       true},
      // The first CR in the second of two whole blocks, or in the fourth.
      {std::string(100, 'x') + "\r\n" + std::string(100, 'y') + "\n",
       {101, 202},
       ChunkKind::kCrLf,
       false},
      {std::string(20, 'x') + "\n" + std::string(200, 'y') + "\r\n" + std::string(40, 'z') + "\n",
       {20, 222, 263},
       ChunkKind::kCrLf,
       false},
      // CRs in the first block only, then whole blocks of LF lines.
      {"a\r\n" + std::string(61, 'x') + std::string(3, 'y') + "\n" + std::string(130, 'z') + "\n",
       {2, 67, 198},
       ChunkKind::kCrLf,
       false},
  };
  for (const Case& c : cases) {
    std::string bytes = c.bytes + std::string(64, '\n');
    std::vector<uint64_t> marks((c.bytes.size() + 63) / 64 + 1, 0);
    const LineMarks found = MarkNewlinesScalar(bytes.data(), c.bytes.size(), marks.data());
    EXPECT_EQ(found.kind, c.kind) << c.bytes;
    EXPECT_EQ(found.hasCtrlZ, c.ctrlZ) << c.bytes;
    for (const Path& path : PathsOfThisProcessor()) {
      std::vector<uint64_t> other(marks.size(), 0);
      EXPECT_EQ(path.mark(bytes.data(), c.bytes.size(), other.data()), found) << path.name;
    }
    std::vector<uint64_t> expected(marks.size(), 0);
    for (const std::size_t lf : c.lfs) {
      expected[lf / 64] |= uint64_t{1} << (lf % 64);
    }
    EXPECT_EQ(marks, expected);
  }
}

// From a chunk's first CR or Ctrl-Z on, the vector paths take two blocks a
// step and hold each CR against the byte after it: the CR rule across the
// blocks of a step, across steps, into the last block and at the data's end.
TEST(LineMarks, TheCrRuleHoldsAcrossTheBlocksOfAStep) {
  struct Case {
    const char* what;
    std::size_t size;
    std::vector<std::pair<std::size_t, char>> bytes;  // placed among 'x' bytes
    ChunkKind kind;
    bool ctrlZ;
  };
  // A CR LF in the first block, so that every block after it is in steps.
  const std::pair<std::size_t, char> cr{1, '\r'};
  const std::pair<std::size_t, char> lf{2, '\n'};
  const Case cases[] = {
      {"CR LF across the blocks of a step",
       300,
       {cr, lf, {63, '\r'}, {64, '\n'}},
       ChunkKind::kCrLf,
       false},
      {"a CR as the first block's last byte", 300, {cr, lf, {63, '\r'}}, ChunkKind::kOther, false},
      {"CR LF across two steps", 300, {cr, lf, {127, '\r'}, {128, '\n'}}, ChunkKind::kCrLf, false},
      {"a CR as a step's last byte",
       300,
       {cr, lf, {127, '\r'}, {129, '\n'}},
       ChunkKind::kOther,
       false},
      {"a lone CR inside a step",
       300,
       {cr, lf, {150, '\r'}, {200, '\r'}, {201, '\n'}},
       ChunkKind::kOther,
       false},
      {"CR LF into the last block",
       256,
       {cr, lf, {191, '\r'}, {192, '\n'}},
       ChunkKind::kCrLf,
       false},
      {"a CR as the last byte of whole blocks",
       256,
       {cr, lf, {255, '\r'}},
       ChunkKind::kCrLf,
       false},
      {"a CR before the last byte of whole blocks",
       256,
       {cr, lf, {254, '\r'}},
       ChunkKind::kOther,
       false},
      {"a Ctrl-Z inside a step",
       300,
       {cr, lf, {140, '\x1a'}, {170, '\r'}, {171, '\n'}},
       ChunkKind::kCrLf,
       true},
      {"a Ctrl-Z and a lone CR inside a step",
       300,
       {cr, lf, {140, '\x1a'}, {170, '\r'}},
       ChunkKind::kOther,
       true},
      // The loops stop at a Ctrl-Z: the CRs come later, or never.
      {"a Ctrl-Z first, CR LF in a step",
       300,
       {{5, '\x1a'}, {130, '\r'}, {131, '\n'}},
       ChunkKind::kCrLf,
       true},
      {"a Ctrl-Z first, CR LF in the last block",
       300,
       {{5, '\x1a'}, {280, '\r'}, {281, '\n'}},
       ChunkKind::kCrLf,
       true},
      {"a Ctrl-Z first, no CR", 300, {{5, '\x1a'}, {130, '\n'}}, ChunkKind::kPlain, true},
  };
  for (const Case& c : cases) {
    std::string bytes(c.size, 'x');
    std::vector<uint64_t> expected((c.size + 63) / 64 + 1, 0);
    for (const auto& [at, byte] : c.bytes) {
      bytes[at] = byte;
      if (byte == '\n') {
        expected[at / 64] |= uint64_t{1} << (at % 64);
      }
    }
    bytes += std::string(64, '\n');  // an LF after the data must not count
    for (const Path& path : PathsOfThisProcessor()) {
      std::vector<uint64_t> marks(expected.size(), 0);
      EXPECT_EQ(path.mark(bytes.data(), c.size, marks.data()), (LineMarks{c.kind, c.ctrlZ}))
          << path.name << ": " << c.what;
      EXPECT_EQ(marks, expected) << path.name << ": " << c.what;
    }
    std::vector<uint64_t> scalar(expected.size(), 0);
    EXPECT_EQ(MarkNewlinesScalar(bytes.data(), c.size, scalar.data()), (LineMarks{c.kind, c.ctrlZ}))
        << c.what;
  }
}

// The byte search finds the first of its byte before `last` in every
// position of a vector step and of the tail after the steps, and nothing at
// or past `last`, where the same byte stands.
TEST(LineMarks, FindByteOrEndStopsAtTheFirstByteOrTheEnd) {
  for (std::size_t size = 0; size <= 50; ++size) {
    std::string bytes(size, 'x');
    bytes += "\r\r";  // past the end
    const char* const first = bytes.data();
    const char* const last = first + size;
    EXPECT_EQ(FindByteOrEnd(first, last, '\r'), last) << "size " << size;
    for (std::size_t at = 0; at < size; ++at) {
      bytes[at] = '\r';
      if (at + 1 < size) {
        bytes[at + 1] = '\r';  // a second one after it
      }
      EXPECT_EQ(FindByteOrEnd(first, last, '\r'), first + at) << "size " << size << ", at " << at;
      EXPECT_EQ(FindByteOrEnd(first, last, '\n'), last) << "size " << size << ", at " << at;
      bytes[at] = 'x';
      if (at + 1 < size) {
        bytes[at + 1] = 'x';
      }
    }
  }
}

}  // namespace
}  // namespace zp5
