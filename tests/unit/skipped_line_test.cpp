// zp5-check's skipped-line test: every skipped line it lets pass in bulk is
// one on which the line checks find nothing, and passing lines in bulk
// changes nothing the checker reports.
#include "check/skipped_line_test.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>

#include "check/check.h"
#include "check/check_codes.h"
#include "check/check_input.h"
#include "check/findings.h"
#include "check/line_checker.h"
#include "check/lone_crs.h"
#include "check/report.h"
#include "config_scans.h"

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

TEST(SkippedLineTest, WantsTheLinesTheChecksLookAt) {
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
  };
  for (const char* line : kPassed) {
    EXPECT_FALSE(WantsSkippedLine(line)) << testing::PrintToString(line);
    const Seen seen = TellLine(line);
    EXPECT_EQ(seen.findings, 0U) << line;
    EXPECT_FALSE(seen.allows) << line;
  }
}

// Random lines built from pieces of keys, near keys, allow-comments,
// blanks, comment marks and bytes beyond ASCII: each line the test lets
// pass shows nothing to the line checks.
TEST(SkippedLineTest, NoLineItPassesHasAFinding) {
  const std::array<std::string_view, 30> kPieces = {
      "maxZP5", "MaxZP5",  "minZP",      "inZP5",  "OutFile",    "utFile",       "CString",
      "CStrin", "xmaxZP5", "zp5-check:", " allow", "-next-line", " wrap",        "near-key",
      ",bom",   ";",       "#",          "/",      " ",          "\t",           "=",
      ":",      "\"",      "x",          "1",      "\xc2\xa0",   "\xef\xbb\xbf", "\xd0\xb0",
      "Colour", "\r"};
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
TEST(SkippedLineTest, BulkChangesNothingReported) {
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
  ASSERT_EQ(inBulk.findings.Shown().size(), oneByOne.findings.Shown().size());
  for (std::size_t i = 0; i < inBulk.findings.Shown().size(); ++i) {
    const Finding& a = *inBulk.findings.Shown()[i];
    const Finding& b = *oneByOne.findings.Shown()[i];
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

}  // namespace
}  // namespace zp5::check
