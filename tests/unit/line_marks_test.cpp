// Line marking: every processor path marks the same LF bytes and tells the
// same kind as the scalar path, on random buffers of every length around the
// 64-byte blocks.
#include "line_marks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zp5 {
namespace {

using MarkFunction = ChunkKind (*)(const char*, std::size_t, uint64_t*);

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
  return paths;
}

// `size` random bytes with slack behind them: mostly letters, some LF, CR
// and CR LF, at the rate `special` in 256; the slack holds CR and LF too, so
// that a path that looks past the data shows.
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
  for (std::size_t i = size; i < bytes.size(); i += 2) {
    bytes[i] = '\n';
  }
  return bytes;
}

TEST(LineMarks, EveryPathAgreesWithTheScalarPath) {
  std::mt19937 rng(20261220);
  const std::vector<Path> paths = PathsOfThisProcessor();
  int kinds[3] = {};
  for (int round = 0; round < 3000; ++round) {
    const std::size_t size = round < 300 ? static_cast<std::size_t>(round) : rng() % 2000;
    const auto special = static_cast<unsigned>(round % 3 == 0 ? 0 : 1 + rng() % 60);
    const std::string bytes = RandomBuffer(rng, size, special);
    const std::size_t words = (size + 63) / 64 + 1;
    std::vector<uint64_t> expected(words, 0);
    const ChunkKind kind = MarkNewlinesScalar(bytes.data(), size, expected.data());
    ++kinds[static_cast<int>(kind)];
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
}

TEST(LineMarks, TheScalarPathMarksEachLfAndTellsTheKind) {
  struct Case {
    std::string bytes;
    std::vector<std::size_t> lfs;
    ChunkKind kind;
  };
  const Case cases[] = {
      {"", {}, ChunkKind::kPlain},
      {"ab\ncd\r\n", {2, 6}, ChunkKind::kCrLf},
      {"a\rb\n", {3}, ChunkKind::kOther},
      {"a\n\r", {1}, ChunkKind::kOther},  // a CR at the very end ends no line
      {std::string(63, 'x') + "\r\n" + std::string(10, 'y') + "\n", {64, 75}, ChunkKind::kCrLf},
      {std::string(64, 'x') + "\n\r", {64}, ChunkKind::kOther},
  };
  for (const Case& c : cases) {
    std::string bytes = c.bytes + std::string(64, '\n');
    std::vector<uint64_t> marks((c.bytes.size() + 63) / 64 + 1, 0);
    EXPECT_EQ(MarkNewlinesScalar(bytes.data(), c.bytes.size(), marks.data()), c.kind);
    std::vector<uint64_t> expected(marks.size(), 0);
    for (const std::size_t lf : c.lfs) {
      expected[lf / 64] |= uint64_t{1} << (lf % 64);
    }
    EXPECT_EQ(marks, expected);
  }
}

}  // namespace
}  // namespace zp5
