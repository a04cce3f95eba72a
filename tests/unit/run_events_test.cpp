// The events a run tells its listener: the worked example of run_events.h,
// each line told once with the bytes it covers, and a listener changing
// nothing of the run.
#include "run_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos_text.h"
#include "driver.h"
#include "memory_host.h"

namespace zp5 {
namespace {

const char* ScanName(Scan scan) {
  switch (scan) {
    case Scan::kName:
      return "name";
    case Scan::kLeader:
      return "leader";
    case Scan::kTrailer:
      return "trailer";
  }
  return "?";
}

const char* KindName(LineKind kind) {
  switch (kind) {
    case LineKind::kOutFile:
      return "OutFile";
    case LineKind::kCString:
      return "CString";
    case LineKind::kMax:
      return "max";
    case LineKind::kMin:
      return "min";
    case LineKind::kSkipped:
      return "skipped";
  }
  return "?";
}

// Every event but the rows as a line of text, and the lines of the leader
// and trailer scans and the carry-on, by the bytes they cover.
struct Heard {
  std::vector<std::string> events;
  uint64_t rows = 0;
  // The lines a line-by-line listener takes: numbers and file bytes.
  std::vector<uint64_t> numbers;
  uint64_t covered = 0;  // bytes of those lines, which start where the last one ended
  bool gap = false;
};

class Recorder final : public RunListener {
 public:
  explicit Recorder(bool repeats = false) : repeats_(repeats) {}
  Heard heard;

  void OnLineStart(const LineStart& line) override {
    parts_.clear();
    withNumber_ = false;
    if (line.scan != Scan::kName && line.offset != heard.covered) {
      heard.gap = true;
    }
  }
  void OnLinePart(const LinePart& part) override {
    parts_ += std::string(part.bytes);
    withNumber_ = withNumber_ || part.number != nullptr;
  }
  void OnNumber(const NumberSeen& number) override {
    heard.events.push_back("number " + std::to_string(number.line) + " column " +
                           std::to_string(number.valueColumn) + " end " +
                           std::to_string(number.scanned.end) + " value " +
                           std::to_string(number.converted.value) + After(number.afterStop));
  }
  void OnLine(const LineSeen& line) override {
    heard.events.push_back(std::string(ScanName(line.scan)) + " " + std::to_string(line.number) +
                           " " + KindName(line.kind) + " at " + std::to_string(line.offset) + "+" +
                           std::to_string(line.length) + " '" + std::string(line.head) + "'" +
                           (line.endsWithLineBreak ? "" : " unended") +
                           (withNumber_ ? " scanned" : "") + After(line.afterStop));
    // The parts join to the line as read: its head and the line break.
    EXPECT_EQ(parts_, std::string(line.head) + (line.endsWithLineBreak ? "\n" : ""));
    if (line.scan != Scan::kName) {
      Take(line.number, line.offset, line.length);
    }
  }
  void OnCStringRun(const CStringRun& run) override {
    heard.events.push_back(std::string(ScanName(run.scan)) + " run " +
                           std::to_string(run.firstLine) + "x" + std::to_string(run.lines) +
                           " at " + std::to_string(run.offset) + "+" + std::to_string(run.length) +
                           After(run.afterStop));
    heard.gap = heard.gap || run.offset != heard.covered;
    for (uint64_t i = 0; i < run.lines; ++i) {
      heard.numbers.push_back(run.firstLine + i);
    }
    heard.covered = run.offset + run.length;
  }
  void OnRepeatedLines(const RepeatedLines& run) override {
    heard.events.push_back(std::string(ScanName(run.scan)) + " repeats " +
                           std::to_string(run.firstLine) + "x" + std::to_string(run.lines) +
                           " at " + std::to_string(run.offset) + "+" +
                           std::to_string(run.lineLength) + After(run.afterStop));
    for (uint64_t i = 0; i < run.lines; ++i) {
      Take(run.firstLine + i, run.offset + i * run.lineLength, run.lineLength);
    }
  }
  bool WantsRepeatedLines() const override { return repeats_; }
  void OnConfigEnd(const ConfigEnd& end) override {
    heard.events.push_back("end at " + std::to_string(end.offset) + (end.atCtrlZ ? " ctrl-z" : "") +
                           (end.bytesPastCtrlZ ? " more" : ""));
  }
  void OnTable(const TableStart& table) override {
    heard.events.push_back("table " + std::to_string(table.maxZP5) + " " +
                           std::to_string(table.minZP5));
  }
  void OnRow(const RowSeen& /*row*/) override { ++heard.rows; }
  void OnStop(const RunStop& stop) override {
    heard.events.push_back("stop " + std::to_string(stop.status) + " '" +
                           std::string(stop.message) + "'");
  }

 private:
  static std::string After(bool afterStop) { return afterStop ? " after" : ""; }
  void Take(uint64_t number, uint64_t offset, uint64_t length) {
    heard.numbers.push_back(number);
    heard.gap = heard.gap || offset != heard.covered;
    heard.covered = offset + length;
  }
  std::string parts_;
  bool withNumber_ = false;
  bool repeats_;
};

Heard Listen(std::string_view ini, std::size_t piece = 0, bool repeats = false) {
  MemoryFiles files;
  files.ini.emplace(ini);
  files.iniPiece = piece;
  MemoryHost host(files);
  Recorder recorder(repeats);
  RunZP5(host, &recorder);
  return recorder.heard;
}

// The worked example of run_events.h, read whole and one byte at a time
// (no chunk's lines can go in bulk then, nor where the host's line end is
// CR LF).
TEST(RunEvents, TellTheWorkedExample) {
  const std::string_view ini = "CString=a\r\nCString=b\nmaxZP5=1x\nminZP5=0\nOutFile=t.c";
  for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
    const std::vector<std::string> expected = {
        "name 1 CString at 0+11 'CString=a'",
        "name 2 CString at 11+10 'CString=b'",
        "name 3 max at 21+10 'maxZP5=1x'",
        "name 4 min at 31+9 'minZP5=0'",
        "name 5 OutFile at 40+11 'OutFile=t.c' unended",
        "leader 1 CString at 0+11 'CString=a'",
        piece == 0 && kNewline == "\n" ? "leader run 2x1 at 11+10"
                                       : "leader 2 CString at 11+10 'CString=b'",
        "number 3 column 8 end 1 value 1.000000",
        "leader 3 max at 21+10 'maxZP5=1x' scanned",
        "number 4 column 8 end 1 value 0.000000",
        "leader 4 min at 31+9 'minZP5=0' scanned",
        "table 1.000000 0.000000",
        "trailer 5 OutFile at 40+11 'OutFile=t.c' unended",
        "end at 51",
        "stop 0 ''",
    };
    const Heard heard = Listen(ini, piece);
    EXPECT_EQ(heard.events, expected) << "piece " << piece;
    EXPECT_EQ(heard.rows, 256U);
  }
}

// Wherever the run stops, the leader and trailer scans and the carry-on
// tell every line once, in order, each starting where the one before it
// ended, up to the end of the data; read whole and in small pieces, so
// that lines and CR LF pairs are split across reads.
TEST(RunEvents, TellEachLineOnceWhereverTheRunStops) {
  struct Case {
    const char* name;
    std::string ini;
    uint64_t lines;
    std::string lastEvent;  // "end": the end of the data, told last, past the stop
  };
  const std::vector<Case> cases = {
      {"done", "OutFile=t.c\r\nCString=a\r\nmaxZP5=9\nminZP5=0\r\nCString=b\n; end", 6,
       "stop 0 ''"},
      {"no OutFile", "CString=a\nmaxZP5=1\nminZP5=0\n", 3, "end"},
      {"empty output name", "maxZP5=1\nOutFile=\nminZP5=0\nCString=x\n", 4, "end"},
      {"no minZP5", "OutFile=t.c\nmaxZP5=1\nCString=x", 3,
       "stop 3 'Check papametrs K and maxAmpl.'"},
      {"overflow", "OutFile=t.c\nmaxZP5=2e4932\nmaxZP5=1\nminZP5=0\nCString=z\n", 5, "end"},
      {"domain", "OutFile=t.c\nmaxZP5=1e308\nminZP5=-1e308\nCString=z\r\n", 4, "end"},
      {"ctrl-z", "OutFile=t.c\nmaxZP5=1\nminZP5=0\nCStr\x1aing=z\n", 4, "stop 0 ''"},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
      const Heard recorder = Listen(c.ini, piece);
      const std::string where = std::string(c.name) + ", piece " + std::to_string(piece);
      std::vector<uint64_t> expected;
      for (uint64_t i = 1; i <= c.lines; ++i) {
        expected.push_back(i);
      }
      EXPECT_EQ(recorder.numbers, expected) << where;
      EXPECT_FALSE(recorder.gap) << where;
      ASSERT_FALSE(recorder.events.empty()) << where;
      const std::string last =
          c.lastEvent == "end" ? "end at " + std::to_string(c.ini.size()) : c.lastEvent;
      EXPECT_EQ(recorder.events.back(), last) << where;
      // The data ends at the file's end or at its Ctrl-Z.
      EXPECT_EQ(recorder.covered, std::min(c.ini.find('\x1a'), c.ini.size())) << where;
    }
  }
}

// Skipped lines the same as the one told before them go by in one step
// where the listener asks, only complete ones: the first line of each kind
// is told, then its repeats.
TEST(RunEvents, TellRepeatedLinesInOneStep) {
  const std::string ini =
      "OutFile=t.c\nx\nx\nx\nmaxZP5=1\nmaxZP5=1\nminZP5=0\nmaxZP5=1\nmaxZP5=1\n"
      "a\rb\r\na\rb\r\nc\nc\x1a\nc\n";
  const std::vector<std::string> expected = {
      "leader 1 OutFile at 0+12 'OutFile=t.c'",
      "leader 2 skipped at 12+2 'x'",
      "leader repeats 3x2 at 14+2",
      "number 5 column 8 end 1 value 1.000000",
      "leader 5 max at 18+9 'maxZP5=1' scanned",
      "number 6 column 8 end 1 value 1.000000",
      "leader 6 max at 27+9 'maxZP5=1' scanned",
      "number 7 column 8 end 1 value 0.000000",
      "leader 7 min at 36+9 'minZP5=0' scanned",
      "table 1.000000 0.000000",
      "trailer 8 max at 45+9 'maxZP5=1'",  // a key line: told, not repeated
      "trailer 9 max at 54+9 'maxZP5=1'",
      "trailer 10 skipped at 63+5 'ab'",
      "trailer repeats 11x1 at 68+5",  // with its lone CR and its CR LF
      "trailer 12 skipped at 73+2 'c'",
      "trailer 13 skipped at 75+1 'c' unended",  // the Ctrl-Z ends the data
      "end at 76 ctrl-z more",
      "stop 0 ''",
  };
  Heard heard = Listen(ini, 0, true);
  heard.events.erase(
      std::remove_if(heard.events.begin(), heard.events.end(),
                     [](const std::string& event) { return event.rfind("name ", 0) == 0; }),
      heard.events.end());
  EXPECT_EQ(heard.events, expected);
  EXPECT_FALSE(heard.gap);
  EXPECT_EQ(heard.numbers.size(), 13U);
  // Read in pieces, a chunk holds one line at most: nothing repeats.
  EXPECT_EQ(Listen(ini, 1, true).events, Listen(ini, 1).events);
}

// Repeats stop at the chunk's end, go on after the line across it, end
// before a last line without a line break, and carry on past a stop.
TEST(RunEvents, TellRepeatedLinesAcrossChunksOnce) {
  std::string repeated;
  for (std::size_t i = 0; i < kStreamBufferSize / 9 * 2; ++i) {
    repeated += "MaxZP5=1\n";
  }
  for (const char* head : {"OutFile=t.c\nmaxZP5=1\nminZP5=0\n", "OutFile=t.c\nmaxZP5=2e4932\n"}) {
    const std::string ini = head + repeated + "MaxZP5=1";
    const Heard heard = Listen(ini, 0, true);
    const auto lines = static_cast<uint64_t>(std::count(ini.begin(), ini.end(), '\n')) + 1;
    std::vector<uint64_t> expected;
    for (uint64_t i = 1; i <= lines; ++i) {
      expected.push_back(i);
    }
    EXPECT_EQ(heard.numbers, expected) << head;
    EXPECT_FALSE(heard.gap) << head;
    EXPECT_EQ(heard.covered, ini.size()) << head;
    const auto told =
        std::count_if(heard.events.begin(), heard.events.end(), [](const std::string& event) {
          return event.rfind("name", 0) != 0 && event.find(" skipped ") != std::string::npos;
        });
    EXPECT_LE(told, 8) << head;  // each chunk's first, the one across, the last
  }
}

TEST(RunEvents, TellBytesPastACtrlZ) {
  EXPECT_EQ(Listen("OutFile=t.c\nminZP5=0\nab\x1a").events.back(), "stop 0 ''");
  const std::vector<std::string> events = Listen("OutFile=t.c\nminZP5=0\nab\x1a\ncd\n").events;
  EXPECT_EQ(events[events.size() - 2], "end at 23 ctrl-z more");
}

// A listener sees the run; it changes nothing of what the run writes.
TEST(RunEvents, ListeningChangesNothing) {
  const std::string ini =
      "CString=lead\r\nOutFile=t.c\nmaxZP5=300\nmaxZP5=2,5\nminZP5=-3\nCString=trail";
  const MemoryRun plain = RunInMemory(ini, 2);
  MemoryFiles files;
  files.ini = ini;
  files.iniPiece = 2;
  MemoryHost host(files);
  Recorder recorder;
  const RunResult result = RunZP5(host, &recorder);
  EXPECT_EQ(result.status, plain.status);
  EXPECT_EQ(files.out, plain.files.out);
  EXPECT_EQ(files.stdoutText + files.stderrText, plain.files.stdoutText + plain.files.stderrText);
  EXPECT_EQ(result.outFileName, "t.c");
  EXPECT_EQ(result.maxZP5, 2.0);
  EXPECT_EQ(result.minZP5, -3.0);
  EXPECT_EQ(result.rowsWritten, 256);
}

}  // namespace
}  // namespace zp5
