// The DOS text reader and its bulk copy of keyed lines: the bulk copy must
// give the very bytes that reading line by line gives, wherever the chunks
// end.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos_lines.h"
#include "dos_text_in.h"
#include "dos_text_out.h"
#include "driver.h"
#include "line_values.h"
#include "memory_host.h"

namespace zp5 {
namespace {

using namespace std::string_literals;

// Read a byte at a time, no line is ever complete inside a chunk: the bulk
// copy never runs, and every line is read on its own.
constexpr std::size_t kLineByLine = 1;

// The reader's streams are too large for the stack.
DosTextIn gIn;
DosTextOut gOut;

// The next whole line of `in`, put together from its parts; nullopt at the
// end. Checks that the first part holds the room for a key.
std::optional<std::string> ReadLine(DosTextIn& in) {
  std::string_view part;
  bool complete = false;
  if (!GetDosLineStart(in, part, complete)) {
    return std::nullopt;
  }
  std::string line(part);
  EXPECT_TRUE(complete || part.size() >= kLineStartSize) << "a first part of " << part.size();
  while (!complete && GetDosLinePiece(in, part, complete)) {
    line += part;
  }
  return line;
}

// Every line of `files`' configuration, read through the memory host.
std::vector<std::string> ReadLines(MemoryFiles& files) {
  MemoryHost host(files);
  gIn.host = &host;
  std::vector<std::string> lines;
  EXPECT_TRUE(OpenDosTextIn(gIn, "zp5.ini"));
  while (const std::optional<std::string> line = ReadLine(gIn)) {
    lines.push_back(*line);
  }
  CloseDosTextIn(gIn);
  return lines;
}

TEST(DosText, LinesAreTheSameWhereverTheChunksEnd) {
  const std::string longLine = std::string(kStreamBufferSize + 100, 'L') + "\n";
  const std::string cases[] = {
      "",
      "one line without LF",
      "ab\r\ncd",
      "a\nbb\nccc\n\n\nCString=value\n",
      "CR\r\r\r\nlone\rCR\rin the middle\n\r\r",
      "CStr\ring=CR inside a key\r\n\rmaxZP5=1\n",
      "before\nCtrl-Z\x1a\nunread line\n",
      "\x1a",
      "CString=" + longLine + "short\n" + longLine,
      std::string(kStreamBufferSize - 1, 'x') + "\r\nCR LF across the chunk border\r\n",
  };
  for (const std::string& ini : cases) {
    const std::vector<std::string> expected = GetDosLines(ini);
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{8},
          std::size_t{9}, std::size_t{64}, kStreamBufferSize}) {
      MemoryFiles files;
      files.ini = ini;
      files.iniPiece = piece;
      EXPECT_EQ(ReadLines(files), expected) << "pieces of " << piece << ", zp5.ini of "
                                            << ini.size() << " bytes: " << ini.substr(0, 60);
    }
  }
}

TEST(DosText, AnInterruptedReadIsMadeAgain) {
  MemoryFiles files;
  files.ini = "a\nCString=b\r\nc\x1a";
  files.iniPiece = 3;
  files.readsInterrupted = true;
  EXPECT_EQ(ReadLines(files), (std::vector<std::string>{"a\n", "CString=b\n", "c"}));
}

TEST(DosText, AFailedReadEndsTheLinesAndIsKept) {
  MemoryFiles files;
  files.ini = "first\nsecond line\nthird\n";
  files.readFailsAt = 9;  // inside "second line"
  MemoryHost host(files);
  gIn.host = &host;
  ASSERT_TRUE(OpenDosTextIn(gIn, "zp5.ini"));
  EXPECT_EQ(ReadLine(gIn), "first\n");
  EXPECT_EQ(ReadLine(gIn), "sec");  // the bytes read before the failure
  EXPECT_EQ(ReadLine(gIn), std::nullopt);
  CloseDosTextIn(gIn);
  EXPECT_TRUE(gIn.readFailed);
  files.readFailsAt.reset();
  ASSERT_TRUE(OpenDosTextIn(gIn, "zp5.ini"));  // a new open starts afresh
  EXPECT_FALSE(gIn.readFailed);
  CloseDosTextIn(gIn);
}

std::string Repeat(std::string_view text, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i) {
    result += text;
  }
  return result;
}

// After a line read whole, the same lines that follow are passed, up to one
// that differs in any byte, a line the data ends inside, or a Ctrl-Z; lines
// of every length around the comparison's blocks.
TEST(DosText, RepeatedLinesArePassedUpToTheFirstOther) {
  const std::size_t kLengths[] = {1, 2, 3, 8, 9, 16, 17, 31, 33, 63, 64, 65, 130};
  const std::size_t kTimes[] = {0, 1, 5, 40};
  for (const std::size_t length : kLengths) {
    std::string line;
    for (std::size_t i = 0; i + 1 < length; ++i) {
      line += static_cast<char>(i % 5 == 3 ? '\r' : 'a' + static_cast<char>(i % 26));
    }
    line += '\n';
    std::vector<std::string> others = {line.substr(0, length - 1),
                                       line.substr(0, length - 1) + "\x1a\n"};
    for (std::size_t at = 0; at + 1 < length; at += (length + 2) / 3) {
      std::string other = line;
      other[at] = 'Z';
      others.push_back(other);
    }
    for (const std::size_t times : kTimes) {
      for (const std::string& other : others) {
        const std::string where =
            std::to_string(length) + " bytes, " + std::to_string(times) + " times, then " + other;
        MemoryFiles files;
        files.ini = line + Repeat(line, times) + other + "end\n";
        MemoryHost host(files);
        gIn.host = &host;
        ASSERT_TRUE(OpenDosTextIn(gIn, "zp5.ini"));
        ASSERT_TRUE(ReadLine(gIn).has_value());
        EXPECT_EQ(SkipRepeatedLines(gIn, length), times) << where;
        EXPECT_EQ(GetDosTextOffset(gIn), length * (times + 1)) << where;
        std::string rest;
        while (const std::optional<std::string> next = ReadLine(gIn)) {
          rest += *next;
        }
        std::string expected = other + "end\n";
        expected.resize(std::min(expected.size(), expected.find('\x1a')));
        expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
        EXPECT_EQ(rest, expected) << where;
        CloseDosTextIn(gIn);
      }
    }
  }
}

const std::string kKeys = "maxZP5=255\nminZP5=0\n";

struct BulkCase {
  const char* name;
  std::string ini;
};

TEST(DosText, BulkCopiesGiveTheBytesOfLineByLineReads) {
  const std::string value31(30, 'v');  // 31 bytes with the LF: around the 32-byte copies
  const BulkCase cases[] = {
      {"runs and other lines",
       "OutFile=t.c\nCString=a\nCString=bb\n; note\nCString=ccc\nCStrinG=no\nCString\n" + kKeys +
           "CString=}\nother\nCString=\nCString=end\n"},
      {"values around the copy block",
       "OutFile=t.c\nCString=" + value31 + "\nCString=" + value31 + "w\nCString=" + value31 +
           "ww\nCString=" + std::string(100, 'x') + "\n" + kKeys + "CString=" + value31 + "\n"},
      {"values of every length up to 140, line ends LF and CR LF in turn",
       [] {
         std::string ini = "OutFile=t.c\n" + kKeys;
         for (std::size_t length = 0; length <= 140; ++length) {
           ini += "CString=" + std::string(length, 'v') + (length % 2 == 0 ? "\n" : "\r\n");
         }
         return ini;
       }()},
      {"NUL bytes and the last line without LF", "OutFile=t.c\nCString=a" + std::string(1, '\0') +
                                                     "b\n" + kKeys + "CString=\0\0"s +
                                                     "\nCString=last"},
      {"a key cut at the end", "OutFile=t.c\n" + kKeys + "CString=x\nCStr"},
      {"CR bytes in some lines",
       "OutFile=t.c\nCString=a\r\nCString=b\n" + kKeys + "CString=c\nCString=d\r\r\nCString=e\n"},
      {"CR LF line ends",
       "OutFile=t.c\r\nCString=a\r\nCString=\r\nCString=" + value31 + "\r\nCString=b\n" +
           "maxZP5=255\r\nminZP5=0\r\nCString=" + std::string(70, 'y') + "\r\nCString=z\r\n"},
      {"CR LF, then a CR inside a value",
       "OutFile=t.c\r\n" + kKeys + "CString=a\r\nCString=b\rc\r\nCString=d\r\n"},
      {"CR LF, more output than the buffer holds",
       "OutFile=t.c\r\n" + Repeat("CString=  0x00, 0x01, 0x02,\r\n", 30'000) + kKeys +
           Repeat("CString=};\r\n", 30'000)},
      {"Ctrl-Z among keyed lines",
       "OutFile=t.c\nCString=a\n" + kKeys + "CString=b\nCString=c\x1a\nCString=unread\n"},
      {"more output than the buffer holds",
       "OutFile=t.c\n" + Repeat("CString=  0x00, 0x01, 0x02, 0x03,\n", 20'000) + kKeys +
           Repeat("CString=};\n; comment\n", 20'000)},
  };
  for (const BulkCase& c : cases) {
    const MemoryRun whole = RunInMemory(c.ini, kLineByLine);
    ASSERT_EQ(whole.status, 0) << c.name << whole.files.stderrText;
    for (const std::size_t piece :
         {std::size_t{2}, std::size_t{5}, std::size_t{8}, std::size_t{9}, std::size_t{64},
          std::size_t{65}, std::size_t{4096}, kStreamBufferSize}) {
      const MemoryRun pieces = RunInMemory(c.ini, piece);
      EXPECT_EQ(pieces.status, whole.status) << c.name << ", pieces of " << piece;
      EXPECT_EQ(pieces.files.out, whole.files.out) << c.name << ", pieces of " << piece;
      EXPECT_EQ(pieces.files.stderrText, whole.files.stderrText)
          << c.name << ", pieces of " << piece;
    }
  }
}

// The bulk copy stops in front of the first line that is neither a value's
// nor one to pass over; the lines passed over (LF or CR LF) leave nothing.
TEST(DosText, BulkCopyStopsInFrontOfTheFirstOtherLine) {
  if (kNewline.size() != 1) {
    GTEST_SKIP() << "the bulk copy serves hosts whose line end is LF";
  }
  const auto isCString = [](std::string_view line) { return line.starts_with("CString="); };
  const auto isComment = [](std::string_view line) { return line.starts_with(';'); };
  const auto nothing = [](std::string_view /*line*/) { return false; };
  const struct {
    const char* ini;
    bool skipComments;
    std::vector<std::optional<std::string>> stops;  // the lines read after each bulk copy
  } kCases[] = {
      {"first\nCString=a\nCString=bb\nmaxZP5=1\nCString=c\n", false, {"maxZP5=1\n", std::nullopt}},
      {"first\nCString=a\n; one\nCString=bb\nmaxZP5=1\n; two\nCString=c\n",
       false,
       {"; one\n", "maxZP5=1\n", "; two\n", std::nullopt}},
      {"first\nCString=a\n; one\nCString=bb\nmaxZP5=1\n; two\r\nCString=c\r\n;\n",
       true,
       {"maxZP5=1\n", std::nullopt}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ini);
    MemoryFiles files;
    files.ini = c.ini;
    MemoryHost host(files);
    gIn.host = &host;
    gOut.host = &host;
    ASSERT_TRUE(OpenDosTextIn(gIn, "zp5.ini"));
    ASSERT_TRUE(CreateDosTextOut(gOut, "t.c", "zp5.ini"));
    EXPECT_EQ(ReadLine(gIn), "first\n");  // reads the chunk
    for (const std::optional<std::string>& stop : c.stops) {
      if (c.skipComments) {
        PutDosLineValues(gIn, 8, isCString, isComment, gOut);
      } else {
        PutDosLineValues(gIn, 8, isCString, nothing, gOut);
      }
      EXPECT_EQ(ReadLine(gIn), stop);
    }
    EXPECT_TRUE(CloseDosTextOut(gOut));
    CloseDosTextIn(gIn);
    EXPECT_EQ(files.out, std::string("a") + std::string(kNewline) + "bb" + std::string(kNewline) +
                             "c" + std::string(kNewline));
  }
}

// With a search, a skipped line is passed with the lines up to the one the
// search returns, which the bulk copy then looks at: a value copied, a line
// to read stopping it, a skipped line the search returned stopping it
// too; the lines taken are counted, and the keyed ones among them.
TEST(DosText, BulkCopyPassesTheLinesASearchPasses) {
  if (kNewline.size() != 1) {
    GTEST_SKIP() << "the bulk copy serves hosts whose line end is LF";
  }
  const auto isCString = [](std::string_view line) { return line.starts_with("CString="); };
  const auto isSkipped = [](std::string_view line) { return !line.starts_with("maxZP5="); };
  std::vector<std::size_t> asked;  // where the search was asked
  // The first line from `start` on that starts with '!' or a key.
  const auto search = [&asked](const MarkedLines& lines, std::size_t start) {
    asked.push_back(start);
    const std::string_view text(lines.chunk, lines.size);
    while (start < text.size()) {
      const std::string_view line = text.substr(start);
      if (line.find('\n') == std::string_view::npos) {
        break;
      }
      if (line.starts_with('!') || line.starts_with("CString=") || line.starts_with("maxZP5=")) {
        return start;
      }
      start += line.find('\n') + 1;
    }
    return start;
  };
  const std::string ini =
      "first\nCString=a\n; one\n; two\r\nCString=bb\r\n; three\n!wanted\n; four\nCString=c\n"
      "maxZP5=1\n; five\n";
  MemoryFiles files;
  files.ini = ini;
  MemoryHost host(files);
  gIn.host = &host;
  gOut.host = &host;
  ASSERT_TRUE(OpenDosTextIn(gIn, "zp5.ini"));
  ASSERT_TRUE(CreateDosTextOut(gOut, "t.c", "zp5.ini"));
  EXPECT_EQ(ReadLine(gIn), "first\n");
  const struct {
    uint64_t lines;
    uint64_t keyed;
    std::optional<std::string> stop;
  } kRuns[] = {{5, 2, "!wanted\n"}, {2, 1, "maxZP5=1\n"}, {1, 0, std::nullopt}};
  for (const auto& run : kRuns) {
    const TakenLines taken = PutDosLineValues(gIn, 8, isCString, isSkipped, gOut, search);
    EXPECT_EQ(taken.lines, run.lines);
    EXPECT_EQ(taken.keyed, run.keyed);
    EXPECT_EQ(ReadLine(gIn), run.stop);
  }
  EXPECT_TRUE(CloseDosTextOut(gOut));
  CloseDosTextIn(gIn);
  EXPECT_EQ(files.out, "a\nbb\nc\n");
  // Asked at "; one", "; three", "; four" and "; five": once a line.
  EXPECT_EQ(asked, (std::vector<std::size_t>{ini.find("; one"), ini.find("; three"),
                                             ini.find("; four"), ini.find("; five")}));
}

TEST(DosText, BulkCopiedOutputStillReportsWriteFailures) {
  const std::string ini = "OutFile=t.c\n" + Repeat("CString=a line of text\n", 100'000) + kKeys;
  MemoryFiles files;
  files.ini = ini;
  files.outWriteFails = true;
  const MemoryRun run = RunInMemory(files);
  EXPECT_EQ(run.status, kStatusOutFileFails);
  EXPECT_EQ(run.files.out, "");
}

}  // namespace
}  // namespace zp5
