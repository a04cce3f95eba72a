// The C reader's runs: every processor path ends a run where the scalar path
// does, and C read in one piece gives the same notes, lines and columns as the
// same C read a byte (or one character beyond ASCII) at a time, which takes
// no run and no vector.
#include "check/c_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zp5::check {
namespace {

using FindFunction = CodeRun (*)(const char*, const char*, uint64_t);

struct Path {
  const char* name;
  FindFunction find;
};

std::vector<Path> PathsOfThisProcessor() {
  std::vector<Path> paths = {{"dispatch", FindCodeRun}};
#ifdef ZP5_HAVE_SSE2
  paths.push_back({"SSE2", FindCodeRunSse2});
#endif
#ifdef ZP5_HAVE_AVX2
  if (HasAvx2()) {
    paths.push_back({"AVX2", FindCodeRunAvx2});
  }
#endif
#ifdef ZP5_HAVE_WASM_SIMD
  paths.push_back({"WebAssembly SIMD", FindCodeRunWasmSimd});
#endif
  return paths;
}

// The bytes that end a run, spelled out: C's specials, control bytes but
// the blanks and LF, DEL, and every byte beyond ASCII.
bool StopsRun(unsigned char c) {
  if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ') {
    return false;
  }
  return c < 0x20 || c >= 0x7f ||
         std::string_view("\"'/{}[]()\\#;=").find(static_cast<char>(c)) != std::string_view::npos;
}

// Each byte value at each place around the vectors' widths, after plain
// bytes: the run ends at it exactly where it stops a run.
TEST(CodeRun, EachByteEndsTheRunOnEveryPath) {
  for (const Path& path : PathsOfThisProcessor()) {
    for (const std::size_t at : {0U, 1U, 15U, 16U, 17U, 31U, 32U, 33U, 63U, 64U, 70U}) {
      for (unsigned c = 0; c < 256; ++c) {
        std::string bytes(80, 'a');
        bytes[at] = static_cast<char>(c);
        const CodeRun run = path.find(bytes.data(), bytes.data() + bytes.size(), UINT64_MAX);
        const std::size_t expected = StopsRun(static_cast<unsigned char>(c)) ? at : bytes.size();
        ASSERT_EQ(static_cast<std::size_t>(run.end - bytes.data()), expected)
            << path.name << ": byte " << c << " at " << at;
        EXPECT_EQ(run.lines, c == '\n' ? 1U : 0U) << path.name << ": byte " << c << " at " << at;
      }
    }
  }
}

// Random runs of plain bytes, blanks and LFs with a stopping byte now and
// then, under every limit of LFs: each path finds the scalar path's end,
// LF count and last LF.
TEST(CodeRun, EveryPathFindsTheScalarRun) {
  std::mt19937 rng(34);
  const std::string_view kBytes = "ab0,x _\t\r\n\n\n";
  const std::string_view kStops = "\"'/{}[]()\\#;=\x01\x7f\xe2";
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(static_cast<std::size_t>(rng() % 150), 'a');
    std::generate(bytes.begin(), bytes.end(), [&] { return kBytes[rng() % kBytes.size()]; });
    if (!bytes.empty() && rng() % 4 != 0) {
      bytes[rng() % bytes.size()] = kStops[rng() % kStops.size()];
    }
    const uint64_t lines = rng() % 3 == 0 ? UINT64_MAX : rng() % 12;
    const char* end = bytes.data() + bytes.size();
    const CodeRun want = FindCodeRunScalar(bytes.data(), end, lines);
    ASSERT_LE(want.lines, lines);
    for (const Path& path : PathsOfThisProcessor()) {
      const CodeRun got = path.find(bytes.data(), end, lines);
      ASSERT_EQ(got.end - bytes.data(), want.end - bytes.data()) << path.name << ": " << bytes;
      ASSERT_EQ(got.lines, want.lines) << path.name << ": " << bytes;
      ASSERT_EQ(got.lastLf, want.lastLf) << path.name << ": " << bytes;
    }
  }
}

// Everything a note holds, one line each.
std::string Describe(const CText& text, bool ended) {
  std::string out = ended ? "ended\n" : "not ended\n";
  for (const CTextNote& note : text.notes()) {
    out += std::to_string(static_cast<int>(note.code)) + " " + std::to_string(note.outputLine) +
           ":" + std::to_string(note.column) + (note.continuation ? " continued " : " ") +
           note.message + " / " + note.fix;
    for (const CTextEdit& edit : note.edits) {
      out += " [" + std::to_string(edit.column) + "+" + std::to_string(edit.length) + " " +
             edit.text + "]";
    }
    out += "\n";
  }
  return out;
}

// C-ish output: leader lines of random tokens, the table's 258 lines, and
// trailer lines, each piece padded so that tokens fall around 16, 32 and 64.
std::string RandomOutput(std::mt19937& rng, uint64_t leaderLines) {
  static const std::vector<std::string_view> kTokens = {"const",
                                                        "uint8_t",
                                                        "pwm",
                                                        "0x00,",
                                                        " ",
                                                        "  ",
                                                        "\t",
                                                        "\r",
                                                        "\n",
                                                        "/*",
                                                        "*/",
                                                        "*",
                                                        "//",
                                                        "/",
                                                        "\"",
                                                        "'",
                                                        "{",
                                                        "}",
                                                        "[",
                                                        "]",
                                                        "[256]",
                                                        "[255]",
                                                        "(",
                                                        ")",
                                                        ";",
                                                        "=",
                                                        "= {",
                                                        "};",
                                                        "#",
                                                        "#if 0",
                                                        "#endif",
                                                        "#define X",
                                                        "\\",
                                                        "\\\n",
                                                        "\xe2\x80\x9c",
                                                        "\xe2\x80\x94",
                                                        ",",
                                                        ":",
                                                        "\x01",
                                                        "\x7f",
                                                        "\xc3\xa9"};
  const auto line = [&] {
    std::string text;
    const std::size_t tokens = rng() % 6;
    for (std::size_t i = 0; i < tokens; ++i) {
      if (rng() % 3 == 0) {
        // Plain bytes up to just before, at or after a vector's width.
        const std::size_t widths[] = {16, 32, 64};
        text.append(widths[rng() % 3] - 1 + rng() % 3, 'w');
      }
      text += kTokens[rng() % kTokens.size()];
    }
    return text + "\n";
  };
  std::string out;
  while (static_cast<uint64_t>(std::count(out.begin(), out.end(), '\n')) < leaderLines) {
    out += line();
  }
  // A token's own LFs may run past the leader: cut after its last LF.
  std::size_t cut = 0;
  for (uint64_t i = 0; i < leaderLines; ++i) {
    cut = out.find('\n', cut) + 1;
  }
  out.resize(cut);
  // zp5's header comment and rows, or (the reader passes over any table)
  // bare rows, which a run from the leader would run on into.
  const bool header = rng() % 2 == 0;
  if (header) {
    out += "/*\tmaxZP5=100\n\tminZP5=0 */\n";
  }
  const std::string_view row = rng() % 2 == 0 ? "   0,\t/* 0\t*/\n" : "   0,\n";
  for (int i = header ? 2 : 0; i < 258; ++i) {
    out += row;
  }
  const std::size_t trailer = rng() % 5;
  for (std::size_t i = 0; i < trailer; ++i) {
    out += line();
  }
  return out;
}

TEST(CText, OnePutAndBytePutsAgree) {
  std::mt19937 rng(3434);
  std::size_t noted = 0;
  for (int round = 0; round < 400; ++round) {
    const uint64_t leaderLines = rng() % 7;
    const std::string out = RandomOutput(rng, leaderLines);
    CText whole;
    whole.SetLeaderLines(leaderLines);
    whole.Put(out.data(), out.size());
    const std::string wholeNotes = Describe(whole, whole.End());
    // A character beyond ASCII goes in one piece: the reader tells a
    // typographic quote only when it sees all of its bytes.
    const auto pieceEnd = [&out](std::size_t at) {
      while (at < out.size() && (static_cast<unsigned char>(out[at]) & 0xc0U) == 0x80) {
        ++at;
      }
      return at;
    };
    CText bytes;
    bytes.SetLeaderLines(leaderLines);
    for (std::size_t at = 0; at < out.size();) {
      const std::size_t next = pieceEnd(at + 1);
      bytes.Put(out.data() + at, next - at);
      at = next;
    }
    const std::string byteNotes = Describe(bytes, bytes.End());
    ASSERT_EQ(wholeNotes, byteNotes) << out;
    CText pieces;
    pieces.SetLeaderLines(leaderLines);
    for (std::size_t at = 0; at < out.size();) {
      const std::size_t next = pieceEnd(std::min<std::size_t>(at + 1 + rng() % 40, out.size()));
      pieces.Put(out.data() + at, next - at);
      at = next;
    }
    ASSERT_EQ(Describe(pieces, pieces.End()), byteNotes) << out;
    noted += whole.notes().size();
  }
  EXPECT_GT(noted, 100U);  // the texts hold mistakes, so the notes are compared too
}

}  // namespace
}  // namespace zp5::check
