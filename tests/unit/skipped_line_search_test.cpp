// zp5-check's skipped-line search: every skipped line it lets pass in bulk is
// one on which the line checks find nothing, and passing lines in bulk
// changes nothing the checker reports.
#include "check/skipped_line_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "check/check_codes.h"
#include "check/check_input.h"
#include "check/findings.h"
#include "check/line_checker.h"
#include "check/lone_crs.h"
#include "check/prediction.h"
#include "check/report.h"
#include "config_scans.h"
#include "dos_text.h"
#include "driver.h"
#include "line_marks.h"
#include "memory_host.h"
#include "run_events.h"

namespace zp5::check {
namespace {

// What the line checks make of `line` (its LF last) told as a skipped line
// of the leader scan: the findings and the codes it allows.
struct Seen {
  std::size_t findings = 0;
  bool allows = false;
};

Seen TellLine(std::string_view line) {
  FindingList findings;
  const LoneCrs crs;  // none: a line passed in bulk holds no CR that ends no line
  LineChecker checker(findings, "zp5.ini", crs);
  std::string read;  // as zp5 reads it: CR dropped
  for (const char c : line) {
    if (c != '\r') {
      read += c;
    }
  }
  const std::string_view head = std::string_view(read).substr(0, read.size() - 1);
  const LineKind kind = GetLineKind(read);
  checker.OnLineStart({Scan::kLeader, kind, 5, 100, false});
  checker.OnLinePart({read, nullptr});
  LineSeen seen;
  seen.scan = Scan::kLeader;
  seen.kind = kind;
  seen.number = 5;
  seen.offset = 100;
  seen.length = line.size();
  seen.head = head.substr(0, kLineHeadSize);
  seen.textLength = head.size();
  seen.endsWithLineBreak = true;
  checker.OnLine(seen);
  Seen result{findings.Shown().size(), false};
  for (std::size_t i = 0; i < kCodeCount; ++i) {
    result.allows = result.allows || findings.IsAllowed(static_cast<Code>(i));
  }
  return result;
}

TEST(SkippedLineSearch, WantsTheLinesTheChecksLookAt) {
  const char* const kWanted[] = {
      "MaxZP5=1\n",
      " minZP5=3\n",
      "maxZP5 = 100\n",
      "maxZP=1\n",
      "CStrng=x\n",
      "\tOutFile=a\n",
      "#maxZP5=1\n",
      ";minZP5=0\n",
      "maxZP5: 100\n",
      "\"maxZP5\": 100,\n",
      "OutFile=later.c\n",
      "maxZP5=5\r\n",
      "; zp5-check: allow wrap\n",
      "# zp5-check: allow near-key\n",
      "// zp5-check: allow bom\n",
      "zp5-check: allow wrap\n",
      "\xef\xbb\xbfmaxZP5=1\n",
      "m\xd0\xb0xZP5=100\n",
      "\xc2\xa0maxZP5=1\n",
      // A key as other formats and slips write it.
      "export maxZP5=1\n",
      "EXPORT maxZP5=100\n",
      "Export minZP5=0\n",
      "set minZP5=0\n",
      "SET maxZP5=100\n",
      "- maxZP5: 100\n",
      "$maxZP5=1\n",
      "Out File=a.c\n",
      "maxZP5 := 1\n",
      "minPZ5=0\n",
      "CString const char x[] = {\n",
  };
  for (const char* line : kWanted) {
    EXPECT_TRUE(WantsSkippedLine(line)) << testing::PrintToString(line);
  }
  // Lines that make up most of a long file: comments and other tools'
  // settings, whose checks find nothing.
  const char* const kPassed[] = {
      "; a comment line, as configurations hold them\n",
      "ToolSetting=another program reads this value\n",
      "Colour=blue, a line of an ini file for another tool\n",
      "Timeout=30\n",
      "Name=value\n",
      "\n",
      "\r\n",
      "# generated\n",
      "[section]\n",
      "; zp5 check allow wrap\n",
      "Width = 3\n",
      "export PATH=/usr/bin\n",
      "set -e\n",
      "- item: 3\n",
      "speed=3\n",
  };
  for (const char* line : kPassed) {
    EXPECT_FALSE(WantsSkippedLine(line)) << testing::PrintToString(line);
    const Seen seen = TellLine(line);
    EXPECT_EQ(seen.findings, 0U) << line;
    EXPECT_FALSE(seen.allows) << line;
  }
}

// Random lines built from pieces of keys, near keys, allow-comments,
// blanks, comment marks and bytes beyond ASCII: each line the search lets
// pass shows nothing to the line checks.
TEST(SkippedLineSearch, NoLineItPassesHasAFinding) {
  const std::array<std::string_view, 40> kPieces = {"maxZP5",     "MaxZP5",   "minZP",
                                                    "inZP5",      "OutFile",  "utFile",
                                                    "CString",    "CStrin",   "xmaxZP5",
                                                    "zp5-check:", " allow",   "-next-line",
                                                    " wrap",      "near-key", ",bom",
                                                    ";",          "#",        "/",
                                                    " ",          "\t",       "=",
                                                    ":",          "\"",       "x",
                                                    "1",          "\xc2\xa0", "\xef\xbb\xbf",
                                                    "\xd0\xb0",   "Colour",   "\r",
                                                    "export ",    "set ",     "- ",
                                                    "$",          "Out ",     "File",
                                                    ":=",         "=>",       "'",
                                                    "mxaZP5"};
  std::mt19937 random(26);
  std::size_t passed = 0;
  for (int i = 0; i < 60000; ++i) {
    std::string line;
    const int pieces = 1 + static_cast<int>(random() % 6);
    for (int k = 0; k < pieces; ++k) {
      line += kPieces[random() % kPieces.size()];
    }
    // A CR stands only before the LF in a line passed in bulk.
    std::erase(line, '\r');
    line += random() % 4 == 0 ? "\r\n" : "\n";
    if (WantsSkippedLine(line)) {
      continue;
    }
    ++passed;
    const Seen seen = TellLine(line);
    EXPECT_EQ(seen.findings, 0U) << testing::PrintToString(line);
    EXPECT_FALSE(seen.allows) << testing::PrintToString(line);
  }
  EXPECT_GT(passed, 1000U);  // the test lets lines pass at all
}

// A configuration whose skipped lines go by in bulk, between "CString="
// lines and around the lines with findings: the same findings at the same
// lines, and the same count of lines before the table, as when each line
// is told (the configuration with a CR inside a line in its chunk, which
// is read line by line).
TEST(SkippedLineSearch, BulkChangesNothingReported) {
  std::string body;
  for (int i = 0; i < 400; ++i) {
    body += i % 3 == 0 ? "CString=a\n" : i % 3 == 1 ? "; comment\n" : "Name=value\n";
    if (i == 200) {
      body += "MaxZP5=7\n; zp5-check: allow wrap\n";
    }
  }
  const std::string bulk = "OutFile=t.c\n" + body + "maxZP5=300\nminZP5=0\n" + body;
  const std::string byLine = "a\rb\n" + bulk;  // one more line, with a lone CR
  BytesInput bulkInput("zp5.ini", bulk);
  BytesInput byLineInput("zp5.ini", byLine);
  const CheckResult inBulk = CheckConfiguration(bulkInput);
  const CheckResult oneByOne = CheckConfiguration(byLineInput);
  const std::vector<const Finding*> bulkShown = inBulk.findings.Shown();
  const std::vector<const Finding*> oneByOneShown = oneByOne.findings.Shown();
  ASSERT_EQ(bulkShown.size(), oneByOneShown.size());
  for (std::size_t i = 0; i < bulkShown.size(); ++i) {
    const Finding& a = *bulkShown[i];
    const Finding& b = *oneByOneShown[i];
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.line + 1, b.line);
    EXPECT_EQ(a.message, b.message);
  }
  EXPECT_FALSE(inBulk.findings.Shown().empty());
  EXPECT_TRUE(inBulk.findings.IsAllowed(Code::kWrap));
  EXPECT_EQ(inBulk.facts.leaderLines, oneByOne.facts.leaderLines);
  EXPECT_EQ(inBulk.facts.leaderLines, 134U);
  EXPECT_EQ(inBulk.facts.lines + 1, oneByOne.facts.lines);
}

// The lines of `text` as the scans pass them to the search: each line
// start, and the start of what follows the last LF.
struct Marked {
  std::string bytes;  // the text, then kBlockSlack bytes of slack
  std::vector<uint64_t> newlines;
  std::vector<std::size_t> starts;
  std::size_t restStart = 0;
  MarkedText View() const { return {bytes.data(), newlines.data(), bytes.size() - kBlockSlack}; }
};

Marked MarkText(const std::string& text, char slack) {
  Marked marked;
  marked.bytes = text + std::string(kBlockSlack, slack);
  marked.newlines.assign((text.size() + 63) / 64 + 1, 0);
  MarkNewlines(marked.bytes.data(), text.size(), marked.newlines.data());
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
    marked.starts.push_back(start);
    start = lf + 1;
  }
  marked.restStart = start;
  return marked;
}

// From every line start, the search returns the first line WantsSkippedLine
// wants, or the start of the rest: on random lines of pieces that its
// quick tests take apart (comments, other settings, near keys, keys,
// allow-comments, blanks, bytes beyond ASCII, short lines), with LF and
// CR LF ends, an unended last line or none, and slack that reads as a byte
// beyond ASCII, a 'z' or a blank.
TEST(SkippedLineSearch, SearchFindsTheLinesEachLineTestWants) {
  const std::array<std::string_view, 38> kPieces = {"; a comment",
                                                    "#",
                                                    ";",
                                                    " ",
                                                    "\t",
                                                    "z",
                                                    "zp5-check: allow wrap",
                                                    "ToolSetting",
                                                    "=",
                                                    "another value",
                                                    "Name",
                                                    "Colour",
                                                    "maxZP5",
                                                    "MaxZP5",
                                                    "minZP5",
                                                    "mi",
                                                    "OutFile",
                                                    "Ou",
                                                    "CString",
                                                    "CS",
                                                    "CStrng",
                                                    "\"",
                                                    "/",
                                                    "x",
                                                    "12345678",
                                                    "\xc2\xa0",
                                                    "\xef\xbb\xbf",
                                                    "\xd0\xb0",
                                                    ":",
                                                    "Timeout",
                                                    "aaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                                    "\x01",
                                                    "\r",
                                                    "# zp5-check: allow near-key",
                                                    "export ",
                                                    "- ",
                                                    "Out ",
                                                    "set "};
  std::mt19937 random(2626);
  std::size_t wanted = 0;
  std::size_t passed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int lines = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < lines; ++i) {
      std::string line;
      const int pieces = static_cast<int>(random() % 5);
      for (int k = 0; k < pieces; ++k) {
        line += kPieces[random() % kPieces.size()];
      }
      std::erase(line, '\r');  // a CR stands only before an LF here
      text += line + (random() % 3 == 0 ? "\r\n" : "\n");
    }
    if (random() % 2 == 0) {
      text += "CString=not ended";  // goes on past the chunk
    }
    const char slack = "\x80z "[random() % 3];
    const Marked marked = MarkText(text, slack);
    const MarkedText view = marked.View();
    for (std::size_t from = 0; from < marked.starts.size(); ++from) {
      std::size_t expected = marked.restStart;
      for (std::size_t i = from; i < marked.starts.size(); ++i) {
        const std::size_t start = marked.starts[i];
        const std::size_t end =
            i + 1 < marked.starts.size() ? marked.starts[i + 1] : marked.restStart;
        if (WantsSkippedLine(std::string_view(text).substr(start, end - start))) {
          expected = start;
          break;
        }
      }
      const std::size_t found = FindWantedSkippedLine(view, marked.starts[from]);
      EXPECT_EQ(found, expected) << testing::PrintToString(text) << " from " << marked.starts[from];
      (found == marked.starts[from] ? wanted : passed) += 1;
    }
    EXPECT_EQ(FindWantedSkippedLine(view, marked.restStart), marked.restStart);
  }
  EXPECT_GT(wanted, 1000U);
  EXPECT_GT(passed, 1000U);
}

// The search over texts of many short lines, so that the words it tests
// whole hold lines of every kind: from every line start it returns the
// first line WantsSkippedLine wants. The lines are made of the bytes the
// glance reads (a blank, a quote, a comment mark, a prefix's first letter, a
// key's first or last two bytes in either case, a control byte, a byte
// beyond ASCII, '=' and ':'), so that they fall at every place of a word,
// at its end and across the next.
TEST(SkippedLineSearch, SearchOfShortLinesFindsWhatEachLineTestWants) {
  // The single bytes first; then keys, and names one edit from a key's that
  // share only its first two or only its last two bytes, at each length.
  const std::array<std::string_view, 62> kPieces = {" ",         "\t",
                                                    "\"",        "#",
                                                    "$",         "'",
                                                    "-",         "/",
                                                    ";",         "e",
                                                    "s",         "z",
                                                    "E",         "S",
                                                    "o",         "O",
                                                    "u",         "c",
                                                    "C",         "m",
                                                    "M",         "a",
                                                    "I",         "l",
                                                    "L",         "n",
                                                    "N",         "p",
                                                    "G",         "5",
                                                    "=",         ":",
                                                    "\x01",      "\x7f",
                                                    "\xc2\xa0",  "x",
                                                    "1",         "maxZP5",
                                                    "minZP5",    "OutFile",
                                                    "CString",   "MaxZP5",
                                                    "Output",    "MaxSpeed",
                                                    "minimum",   "zp5-check: allow wrap",
                                                    "inZP5",     "xinZP5",
                                                    "utFile",    "XutFile",
                                                    "xOutFile",  "String",
                                                    "xCString",  "minZP6",
                                                    "minZP",     "'maxZP'=1",
                                                    "utF ile",   "axZ P5",
                                                    "O:tFile=a", ":axZP5=1",
                                                    "EXPORT ",   "Export "};
  std::mt19937 random(3434);
  std::size_t wanted = 0;
  std::size_t passed = 0;
  for (int round = 0; round < 1000; ++round) {
    std::string text;
    std::vector<bool> wants;  // by line
    const std::size_t size = 64 + random() % 1536;
    // Most lines short; a piece's weight by how often it comes first.
    while (text.size() < size) {
      std::string line;
      const int pieces = static_cast<int>(random() % 4);
      for (int k = 0; k < pieces; ++k) {
        line += random() % 3 == 0 ? kPieces[random() % kPieces.size()]
                                  : kPieces[random() % 36];  // the single bytes
      }
      std::erase(line, '\r');
      line += random() % 5 == 0 ? "\r\n" : "\n";
      wants.push_back(WantsSkippedLine(line));
      text += line;
    }
    // Half the texts end in a line without an LF, which the search ends at.
    for (int k = static_cast<int>(random() % 2) * static_cast<int>(1 + random() % 3); k > 0; --k) {
      text += kPieces[random() % kPieces.size()];
    }
    const char slack = "\x80z =\n"[random() % 5];
    const Marked marked = MarkText(text, slack);
    const MarkedText view = marked.View();
    std::size_t expected = marked.restStart;
    for (std::size_t from = marked.starts.size(); from-- > 0;) {
      if (wants[from]) {
        expected = marked.starts[from];
      }
      const std::size_t found = FindWantedSkippedLine(view, marked.starts[from]);
      ASSERT_EQ(found, expected) << testing::PrintToString(text) << " from " << marked.starts[from];
      (found == marked.starts[from] ? wanted : passed) += 1;
    }
  }
  EXPECT_GT(wanted, 5000U);
  EXPECT_GT(passed, 5000U);
}

// The near-key check's names: a name of five to eight bytes before '=' is a
// near key exactly when, in lower case, it is a key's name or one byte
// replaced, added, removed, or two neighbours swapped; on names made from
// the keys by one or two such edits (bytes of the keys, other letters, a
// zero byte), in either case.
TEST(SkippedLineSearch, NearKeyNamesAreOneEditFromAKey) {
  const std::array<std::string, 4> kNames = {"outfile", "cstring", "maxzp5", "minzp5"};
  const auto oneEdit = [](const std::string& a, const std::string& b) {
    if (a == b) {
      return true;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {  // b is a with one byte removed, or replaced
      if (a.substr(0, i) + a.substr(i + 1) == b) {
        return true;
      }
      if (a.size() == b.size() && a.substr(0, i) == b.substr(0, i) &&
          a.substr(i + 1) == b.substr(i + 1)) {
        return true;
      }
      if (i + 1 < a.size()) {
        std::string swapped = a;
        std::swap(swapped[i], swapped[i + 1]);
        if (swapped == b) {
          return true;
        }
      }
    }
    for (std::size_t i = 0; i < b.size(); ++i) {  // b is a with one byte added
      if (b.substr(0, i) + b.substr(i + 1) == a) {
        return true;
      }
    }
    return false;
  };
  const std::string_view kBytes("outfilecsrngmaxzp5OUTFILECSRNGMAXZP_x9\0", 40);
  std::mt19937 random(3435);
  std::size_t near = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string name = kNames[random() % kNames.size()];
    for (int edit = 1 + static_cast<int>(random() % 2); edit > 0; --edit) {
      const std::size_t at = random() % name.size();
      const char byte = kBytes[random() % kBytes.size()];
      switch (random() % 5) {
        case 0:
          name[at] = byte;
          break;
        case 1:
          name.insert(at, 1, byte);
          break;
        case 2:
          name.erase(at, 1);
          break;
        case 3:
          std::swap(name[at], name[(at + 1) % name.size()]);
          break;
        default:
          name[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[at])));
      }
    }
    if (name.size() < 5 || name.size() > 8) {
      continue;
    }
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    const bool expected = std::any_of(kNames.begin(), kNames.end(),
                                      [&](const std::string& key) { return oneEdit(lower, key); });
    EXPECT_EQ(HoldsNearKey(name + "=1\n"), expected) << testing::PrintToString(name);
    if (expected) {  // the glance hands every near key on, in any case
      EXPECT_TRUE(GlanceLooksAt(name + "=1")) << testing::PrintToString(name);
    }
    near += expected ? 1 : 0;
  }
  EXPECT_GT(near, 3000U);
  // A name right before its '=' that shares a key's first or last two
  // bytes, but is no key's one edit away, is passed by the glance alone;
  // with a blank after it, it is looked at.
  for (const char* line : {"Output=serial", "MaxSpeed=40", "minimum=2", "OUTPUT=x", "CStrong5=x",
                           "maxXYP5=1", "mazZP6=1"}) {
    EXPECT_FALSE(GlanceLooksAt(line)) << line;
  }
  for (const char* line :
       {"OUTFILE=x", "CSTRNG=x", "maxZP55=1", "mxZP5=1", "CSTRONG=x", "MINPZ5=0", "Output =x"}) {
    EXPECT_TRUE(GlanceLooksAt(line)) << line;
  }
}

// Every line that starts with a key is one the search stops at, whatever
// comes before it: the scans read those themselves.
TEST(SkippedLineSearch, SearchStopsAtEveryKey) {
  for (const char* key :
       {"CString=x", "OutFile=t.c", "maxZP5=1", "minZP5=0", "CString=", "maxZP5=", "minZP5=\r"}) {
    const std::string text = "; a comment line, as configurations hold them\nName=value\n" +
                             std::string(key) + "\n; after\n";
    const Marked marked = MarkText(text, ' ');
    EXPECT_EQ(FindWantedSkippedLine(marked.View(), 0), marked.starts[2]) << key;
  }
}

// A listener that hands every event on to `to`, and names no search: each
// skipped line is told one by one.
class EveryLine final : public RunListener {
 public:
  explicit EveryLine(RunListener& to) : to_(to) {}
  void OnLineStart(const LineStart& line) override { to_.OnLineStart(line); }
  void OnLinePart(const LinePart& part) override { to_.OnLinePart(part); }
  void OnNumber(const NumberSeen& number) override { to_.OnNumber(number); }
  void OnLine(const LineSeen& line) override { to_.OnLine(line); }
  void OnCStringRun(const CStringRun& run) override { to_.OnCStringRun(run); }
  void OnConfigEnd(const ConfigEnd& end) override { to_.OnConfigEnd(end); }
  void OnTable(const TableStart& table) override { to_.OnTable(table); }
  void OnRow(const RowSeen& row) override { to_.OnRow(row); }
  void OnStop(const RunStop& stop) override { to_.OnStop(stop); }

 private:
  RunListener& to_;
};

// The lines each kind of event covered, by number, and the skipped lines
// passed in bulk.
class LineLog final : public RunListener {
 public:
  explicit LineLog(bool searches) : searches_(searches) {}
  std::vector<std::pair<uint64_t, uint64_t>> told;  // number, offset of the lines told
  std::vector<uint64_t> inRuns;                     // numbers of the lines in runs
  uint64_t skippedInRuns = 0;
  uint64_t covered = 0;
  bool gap = false;

  void OnLine(const LineSeen& line) override {
    if (line.scan == Scan::kName) {
      return;
    }
    told.emplace_back(line.number, line.offset);
    gap = gap || line.offset != covered;
    covered = line.offset + line.length;
  }
  void OnCStringRun(const CStringRun& run) override {
    for (uint64_t i = 0; i < run.lines; ++i) {
      inRuns.push_back(run.firstLine + i);
    }
    skippedInRuns += run.skippedLines;
    gap = gap || run.offset != covered;
    covered = run.offset + run.length;
  }
  SkippedLineSearch WantedSkippedLines() const override {
    return searches_ ? &FindWantedSkippedLine : nullptr;
  }

 private:
  bool searches_;
};

// Configurations of four chunks, with lines the checks need at the
// chunks' edges: the last complete line of a chunk, the first line of the
// next, a line across two; with LF and CR LF line ends, and a
// Ctrl-Z in the last chunk. Passed in bulk, the checker reports what it
// reports when each line is told, and the lines the search passes over are
// exactly the skipped lines it does not want.
TEST(SkippedLineSearch, BulkAcrossChunksChangesNothingReported) {
  const std::vector<std::string> kWanted = {"MaxZP5=7", " minZP5=3", "; zp5-check: allow wrap",
                                            "\xc2\xa0maxZP5=1", "maxZP5: 100"};
  const std::vector<std::string> kFiller = {"; a comment line, as configurations hold them",
                                            "ToolSetting=another program reads this value",
                                            "Name=value", "", "CString=a"};
  for (const std::string_view end : {std::string_view("\n"), std::string_view("\r\n")}) {
    for (const bool ctrlZ : {false, true}) {
      std::string ini = "OutFile=t.c" + std::string(end) + "maxZP5=300" + std::string(end) +
                        "minZP5=0" + std::string(end);
      std::size_t filler = 0;
      std::size_t wanted = 0;
      const auto add = [&ini, end](const std::string& line) { ini += line + std::string(end); };
      const auto fillTo = [&](std::size_t offset) {  // filler lines, then one to end at `offset`
        while (ini.size() + 60 < offset) {
          add(kFiller[filler++ % kFiller.size()]);
        }
        add(std::string(offset - ini.size() - end.size(), 'x'));
      };
      std::vector<uint64_t> noted;  // the numbers of the lines placed with a finding
      const auto place = [&](const std::string& line) {
        if (line.find("allow") == std::string::npos) {
          noted.push_back(static_cast<uint64_t>(std::count(ini.begin(), ini.end(), '\n')) + 1);
        }
        add(line);
      };
      for (std::size_t chunk = 1; chunk <= 2; ++chunk) {
        const std::size_t edge = chunk * kStreamBufferSize;
        const std::string& last = kWanted[wanted++ % kWanted.size()];
        fillTo(edge - last.size() - end.size());
        place(last);                                // the chunk's last complete line
        place(kWanted[wanted++ % kWanted.size()]);  // the next chunk's first line
      }
      fillTo(3 * kStreamBufferSize - 4);
      place(kWanted[wanted++ % kWanted.size()] + " across the edge");
      for (int i = 0; i < 20; ++i) {
        add(kFiller[filler++ % kFiller.size()]);
      }
      add("MaxZP5=9");
      if (ctrlZ) {
        ini += "Na\x1ame=value\nMaxZP5=8\n";
      }
      const std::string where =
          std::string(end == "\n" ? "LF" : "CR LF") + (ctrlZ ? ", Ctrl-Z" : "");

      // The findings, passed in bulk and told line by line.
      const auto check = [&ini](bool bulk) {
        FindingList findings;
        const LoneCrs crs;
        LineChecker checker(findings, "zp5.ini", crs);
        Prediction prediction;
        checker.RecordInto(prediction);
        EveryLine every(checker);
        MemoryFiles files;
        files.ini = ini;
        MemoryHost host(files);
        RunZP5(host, bulk ? static_cast<RunListener*>(&checker) : &every);
        const std::vector<const Finding*> shown = findings.Shown();
        std::vector<std::pair<uint64_t, std::string>> seen;
        std::transform(
            shown.begin(), shown.end(), std::back_inserter(seen),
            [](const Finding* finding) { return std::make_pair(finding->line, finding->message); });
        return std::make_pair(seen, checker.facts().leaderLines);
      };
      const auto inBulk = check(true);
      const auto oneByOne = check(false);
      EXPECT_EQ(inBulk, oneByOne) << where;
      for (const uint64_t number : noted) {
        EXPECT_TRUE(std::any_of(inBulk.first.begin(), inBulk.first.end(),
                                [number](const auto& seen) { return seen.first == number; }))
            << where << ", line " << number;
      }

      // The lines told, and those passed.
      const auto listen = [&ini](LineLog& log) {
        MemoryFiles files;
        files.ini = ini;
        MemoryHost host(files);
        RunZP5(host, &log);
      };
      LineLog bulk(true);
      LineLog each(false);
      listen(bulk);
      listen(each);
      EXPECT_FALSE(bulk.gap) << where;
      EXPECT_EQ(bulk.covered, each.covered) << where;
      EXPECT_EQ(bulk.told.size() + bulk.inRuns.size(), each.told.size() + each.inRuns.size())
          << where;
      if (kNewline.size() == 1) {
        EXPECT_GT(bulk.skippedInRuns, 10000U) << where;
      } else {  // where the line end is CR LF, nothing goes in bulk
        EXPECT_EQ(bulk.skippedInRuns, 0U) << where;
      }
      EXPECT_EQ(each.skippedInRuns, 0U) << where;
      // Each line told line by line, when told in bulk too, stands where it
      // did; each one the search passed is a skipped line it does not want.
      std::vector<std::string> lines;  // by number, as they stand in the file
      for (std::size_t start = 0; start < ini.size();) {
        const std::size_t lf = ini.find('\n', start);
        const std::size_t next = lf == std::string::npos ? ini.size() : lf + 1;
        lines.push_back(ini.substr(start, next - start));
        start = next;
      }
      std::size_t k = 0;
      for (const auto& [number, offset] : bulk.told) {
        while (k < each.told.size() && each.told[k].first < number) {
          ++k;
        }
        ASSERT_LT(k, each.told.size()) << where;
        EXPECT_EQ(each.told[k], std::make_pair(number, offset)) << where;
      }
      for (const uint64_t number : bulk.inRuns) {
        const std::string& line = lines[static_cast<std::size_t>(number - 1)];
        if (GetLineKind(line) != LineKind::kCString) {
          EXPECT_FALSE(WantsSkippedLine(line)) << where << ", line " << number;
          EXPECT_EQ(GetLineKind(line), LineKind::kSkipped) << where << ", line " << number;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zp5::check
