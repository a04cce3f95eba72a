// Whole runs over an in-memory configuration: the paths the file system
// cannot easily show (write failures, the console's character set).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "check/check_api.h"
#include "dos_text.h"
#include "dos_text_out.h"
#include "expected_messages.h"
#include "memory_host.h"

namespace zp5 {
namespace {

MemoryFiles WithIni(std::string ini) {
  MemoryFiles files;
  files.ini = std::move(ini);
  return files;
}

// A message as zp5 writes it, with the host's line end.
std::string Line(std::string_view message) { return std::string(message) + std::string(kNewline); }

const char* const kTypical = "OutFile=t.c\nCString={\nmaxZP5=256\nminZP5=0\nCString=}\n";

TEST(Run, WritesTheFourSections) {
  const MemoryRun run = RunInMemory(WithIni(kTypical));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.files.outName, "t.c");
  EXPECT_TRUE(run.files.out.starts_with(
      WithHostLineEnds("{\n/*\tmaxZP5=256\n\tminZP5=0 */\n   0,\t/* 0\t*/\n   1,\t/* 1\t*/\n")))
      << run.files.out;
  EXPECT_TRUE(
      run.files.out.ends_with(WithHostLineEnds("\n   254,\t/* 254\t*/\n   255\t/* 255\t*/\n}\n")))
      << run.files.out;
  EXPECT_EQ(run.files.stdoutText + run.files.stderrText, "");
}

// Lines that come close to a key, or are shorter than one, are skipped
// like comments wherever they stand, among "CString=" lines copied in bulk
// before the range keys and after them.
TEST(Run, LinesNearAKeyAreSkippedLikeComments) {
  const char* const kNearKeys[] = {"",          "m",        "max",      "min",      "ZP5=1",
                                   "maxZP5",    "maxZP51",  "xaxZP5=1", "mayZP5=1", "minZP6=1",
                                   "nimZP5=1",  "mixZP5=1", "C",        "CStrin",   "CString",
                                   "CStrinG=x", "cString=x"};
  const auto ini = [](std::string_view other, std::string_view end) {
    std::string text = "OutFile=t.c\nCString=a\n";
    for (const std::string_view line :
         {"CString=b", "maxZP5=256", "minZP5=0", "CString=c", "CString=d"}) {
      text.append(other).append(end).append(line).append(end);
    }
    return text.append(other).append(end);
  };
  for (const char* const end : {"\n", "\r\n"}) {
    const MemoryRun comments = RunInMemory(WithIni(ini("; comment", end)));
    ASSERT_EQ(comments.status, 0);
    for (const char* const near : kNearKeys) {
      const MemoryRun run = RunInMemory(WithIni(ini(near, end)));
      EXPECT_EQ(run.status, 0) << near;
      EXPECT_EQ(run.files.out, comments.files.out) << near;
    }
  }
}

TEST(Run, AWriteFailureIsReported) {
  MemoryFiles files = WithIni(kTypical);
  files.outWriteFails = true;
  const MemoryRun run = RunInMemory(files);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.files.stderrText, Line(messages::kCannotWriteOutput));
}

TEST(Run, ADomainStopKeepsTheRowsBeforeIt) {
  // From 2^63 - 2^20 upwards the entries soon leave the 64-bit range.
  const MemoryRun run = RunInMemory(WithIni(
      "OutFile=t.c\nCString=lead\nmaxZP5=9223372036854775807e20\nminZP5=9.2233720368e18\n"));
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.files.stderrText, messages::FloatingPointStop("Domain", kNewline));
  // Row 0 still fits; the step is so large that row 1 is far beyond 2^63.
  EXPECT_EQ(run.files.out,
            WithHostLineEnds("lead\n/*\tmaxZP5=9.223372037e+38\n\tminZP5=9.223372037e+18 */\n"
                             "   1,\t/* 9.223372037e+18\t*/\n"));
}

// A read that fails is no end of the file: the run stops with its message,
// and the output keeps exactly what was copied before the failure.
TEST(Run, AFailedReadOfTheConfigurationStopsTheRun) {
  const std::string ini = "OutFile=t.c\nCString=lead\nmaxZP5=256\nminZP5=0\nCString=trail\n";
  const std::string whole = RunInMemory(ini).files.out;
  const std::string lostTrail = WithHostLineEnds("ail\n");
  ASSERT_TRUE(whole.ends_with(lostTrail));
  struct Case {
    const char* where;
    std::size_t failAt;
    int status;
    std::optional<std::string> out;  // nullopt: no output file
  };
  const Case cases[] = {
      {"first scan", 3, 1, std::nullopt},
      {"inside a leader line", ini.find("CString=lead") + 10, 3, WithHostLineEnds("le")},
      {"inside the minZP5= line", ini.find("minZP5=") + 7, 3, WithHostLineEnds("lead\n")},
      {"inside a trailer line", ini.find("CString=trail") + 10, 3,
       whole.substr(0, whole.size() - lostTrail.size())},
      {"at the end of the file", ini.size(), 3, whole},
  };
  for (const std::size_t piece : {std::size_t{0}, std::size_t{4}}) {
    for (const Case& c : cases) {
      MemoryFiles files = WithIni(ini);
      files.iniPiece = piece;
      files.readFailsAt = c.failAt;
      const MemoryRun run = RunInMemory(files);
      EXPECT_EQ(run.status, c.status) << c.where << ", pieces of " << piece;
      EXPECT_EQ(run.files.stdoutText, "") << c.where;
      EXPECT_EQ(run.files.stderrText, Line(messages::kCannotReadIni)) << c.where;
      EXPECT_EQ(run.files.consoleWrites, 1) << c.where;
      EXPECT_FALSE(run.files.consoleWhileOutOpen) << c.where;
      EXPECT_EQ(run.files.outName.has_value(), c.out.has_value()) << c.where;
      EXPECT_EQ(run.files.out, c.out.value_or("")) << c.where << ", pieces of " << piece;
    }
  }
}

TEST(Run, AnInterruptedReadIsMadeAgain) {
  MemoryFiles files = WithIni(kTypical);
  files.iniPiece = 5;
  files.readsInterrupted = true;
  const MemoryRun run = RunInMemory(files);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.files.out, RunInMemory(kTypical).files.out);
}

// Every stop closes the output before its message, and writes the message
// in one piece.
TEST(Run, EachMessageComesAfterTheOutputIsClosedInOneWrite) {
  struct Case {
    const char* what;
    std::string ini;
    bool writeFails;
    int failingOpen;
    int messages;
  };
  const Case cases[] = {
      {"no minZP5= line", "OutFile=t.c\nCString=lead\n", false, 0, 1},
      {"an Overflow stop", "OutFile=t.c\nCString=lead\nmaxZP5=2e4932\nminZP5=0\n", false, 0, 1},
      {"a Domain stop", "OutFile=t.c\nmaxZP5=1e300\nminZP5=-1e300\n", false, 0, 1},
      {"a write failure", kTypical, true, 0, 1},
      {"zp5.ini gone in the second scan", kTypical, false, 2, 2},
  };
  for (const Case& c : cases) {
    MemoryFiles files = WithIni(c.ini);
    files.outWriteFails = c.writeFails;
    files.failingOpen = c.failingOpen;
    const MemoryRun run = RunInMemory(files);
    EXPECT_NE(run.status, 0) << c.what;
    EXPECT_FALSE(run.files.stderrText.empty()) << c.what;
    EXPECT_EQ(run.files.consoleWrites, c.messages) << c.what;
    EXPECT_FALSE(run.files.consoleWhileOutOpen) << c.what;
  }
}

// A folder holding zp5.ini alone (the playground's): the names a system
// refuses there fail as on disk, with status 2, and zp5-check's in-memory
// prediction agrees; a name that leaves the folder is taken (nothing is
// known of where it goes). Without the setting every name but zp5.ini is
// taken, as the reproducibility hashes were made.
TEST(Run, AnEmptyFolderRefusesWhatADiskRefuses) {
  struct Case {
    const char* name;
    bool creates;
  };
  const Case cases[] = {
      {"t.c", true},         {"./t.c", true},    {".//./t.c", true},
      {"../t.c", true},      {"./../t.c", true}, {"/tmp/t.c", true},
      {".", false},          {"..", false},      {"./", false},
      {"t.c/", false},       {"sub/t.c", false}, {"zp5.ini/t.c", false},
      {"sub/../t.c", false}, {"/", false},       {"../.", false},
      {"./zp5.ini", false},  // zp5's own rule
  };
  for (const Case& c : cases) {
    const std::string ini = std::string("OutFile=") + c.name + "\nmaxZP5=1\nminZP5=0\n";
    MemoryFiles files = WithIni(ini);
    files.emptyFolder = true;
    const MemoryRun run = RunInMemory(files);
    EXPECT_EQ(run.status, c.creates ? 0 : 2) << c.name;
    EXPECT_EQ(run.files.outName.has_value(), c.creates) << c.name;
    EXPECT_EQ(run.files.stderrText, c.creates ? "" : Line(messages::kCannotOpenOutput)) << c.name;
    const check::CheckReport report = check::CheckConfigurationBytes("zp5.ini", ini, true);
    EXPECT_NE(report.json.find(c.creates ? "\"outputCreated\": true" : "\"outputCreated\": false"),
              std::string::npos)
        << c.name << "\n"
        << report.json;
    if (!c.creates && std::string_view(c.name) != "./zp5.ini") {
      EXPECT_NE(report.json.find("the output cannot be created (the folder holds zp5.ini alone)"),
                std::string::npos)
          << c.name << "\n"
          << report.json;
    }
    EXPECT_EQ(RunInMemory(WithIni(ini)).status, std::string_view(c.name) == "./zp5.ini" ? 2 : 0)
        << c.name;
  }
}

// The limit is the host's: a name of its length is taken whole, one byte
// more is refused, never cut down to a name that could be opened.
TEST(Run, AnOutputNameLongerThanTheHostTakesIsRefused) {
  struct Case {
    std::size_t limit;
    std::size_t length;
    const char* lineEnd;
    int status;
  };
  const std::size_t kDefault = MemoryFiles{}.outNameLimit;
  const Case cases[] = {
      {kDefault, kDefault, "\n", 0},
      {kDefault, kDefault, "", 0},
      {kDefault, kDefault + 1, "\n", 2},
      {kDefault, kDefault + 1, "", 2},
      {kDefault, 10 * kStreamBufferSize, "\n", 2},
      {3, 3, "\n", 0},
      {3, 4, "\n", 2},
      {32767, 32767, "", 0},
      {32767, 32768, "", 2},
  };
  for (const Case& c : cases) {
    const std::string name(c.length, 'n');
    MemoryFiles files = WithIni("CString=lead\nmaxZP5=1\nminZP5=0\nOutFile=" + name + c.lineEnd);
    files.outNameLimit = c.limit;
    const MemoryRun run = RunInMemory(files);
    EXPECT_EQ(run.status, c.status) << c.limit << " " << c.length;
    if (c.status == 0) {
      EXPECT_EQ(run.files.outName, name);
    } else {
      EXPECT_EQ(run.files.outName, std::nullopt);
      EXPECT_EQ(run.files.stderrText, Line(messages::kCannotOpenOutput));
    }
  }
}
#ifndef _WIN32  // on Windows the console's code page decides, not the locale (tests/wine)
TEST(Run, TheMissingFileMessageFollowsTheLocaleCharacterSet) {
  struct LocaleCase {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool cp866;
  };
  const LocaleCase cases[] = {
      {"ru_RU.CP866", nullptr, nullptr, true},    {"ru_RU.IBM866", nullptr, nullptr, true},
      {"", "ru_RU.ibm-866", nullptr, true},       {nullptr, nullptr, "ru_RU.cp866@euro", true},
      {"C.UTF-8", "ru_RU.CP866", nullptr, false}, {"ru_RU.UTF-8", nullptr, nullptr, false},
      {"ru_RU.KOI8-R", nullptr, nullptr, false},  {nullptr, nullptr, nullptr, false},
      {"C", nullptr, "ru_RU.CP866", false},
  };
  for (const LocaleCase& c : cases) {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char* values[] = {c.lcAll, c.lcCtype, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i] != nullptr) {
        setenv(names[i], values[i], 1);
      } else {
        unsetenv(names[i]);
      }
    }
    const MemoryRun run = RunInMemory(MemoryFiles{});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.files.stdoutText,
              c.cp866 ? messages::kCannotOpenIniCp866 : messages::kCannotOpenIniUtf8)
        << (c.lcAll ? c.lcAll : "-") << ' ' << (c.lcCtype ? c.lcCtype : "-") << ' '
        << (c.lang ? c.lang : "-");
  }
  setenv("LC_ALL", "C.UTF-8", 1);
}
#endif

}  // namespace
}  // namespace zp5
