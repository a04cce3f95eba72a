// zp5-check's core: every code on a small configuration that shows it, with
// its place, severity and fix; the allow-comments; the statuses; the texts
// the command line prints.
#include "check/check.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "check/check_api.h"
#include "check/check_input.h"
#include "check/report.h"

namespace zp5::check {
namespace {

CheckResult Check(std::string_view ini) {
  BytesInput input("zp5.ini", ini);
  return CheckConfiguration(input);
}

// A configuration zp5 cannot open for updating.
class ReadOnlyInput final : public CheckInput {
 public:
  explicit ReadOnlyInput(std::string_view ini) : bytes_("zp5.ini", ini) {}
  bool Open() override { return bytes_.Open(); }
  ReadResult Read(char* buffer, std::size_t size) override { return bytes_.Read(buffer, size); }
  void Close() override { bytes_.Close(); }
  bool OpensForUpdate() override { return false; }
  OutputProbe ProbeOutput(const std::string& name) override { return bytes_.ProbeOutput(name); }
  std::size_t OutputNameLimit() override { return bytes_.OutputNameLimit(); }

 private:
  BytesInput bytes_;
};

std::vector<std::string> Codes(const CheckResult& result) {
  std::vector<std::string> codes;
  for (const Finding* finding : result.findings.Shown()) {
    codes.emplace_back(GetCodeName(finding->code));
  }
  return codes;
}

struct CodeCase {
  const char* code;
  const char* severity;
  const char* ini;
  uint64_t line;  // 0: the whole file
  uint64_t column;
  const char* fix;      // "": none
  const char* message;  // a part of the message
};

// One configuration per code (and a second where a code has two forms).
const CodeCase kCodeCases[] = {
    {"no-outfile", "error", "maxZP5=100\nminZP5=0\n", 0, 0, "add a line 'OutFile=NAME'",
     "status 1"},
    {"empty-outfile", "error", "OutFile=\nmaxZP5=100\nminZP5=0\n", 1, 9,
     "write the name after \"OutFile=\"", "status 2"},
    {"outfile-is-config", "error", "OutFile=./zp5.ini\nmaxZP5=100\nminZP5=0\n", 1, 9,
     "name another file", "status 2"},
    {"no-minzp5", "error", "OutFile=t.c\nCString=x\nmaxZP5=100\n", 0, 0,
     "add a line 'minZP5=", "status 3"},
    {"fp-overflow", "error", "OutFile=t.c\nmaxZP5=2e4932\nminZP5=0\n", 2, 8, "", "Overflow"},
    {"fp-domain", "error", "OutFile=t.c\nmaxZP5=-NAN\nminZP5=0\n", 2, 8, "", "-NAN"},
    {"fp-domain", "error", "OutFile=t.c\nmaxZP5=3e21\nminZP5=0\n", 2, 8, "", "address 1 reaches"},
    {"bom", "warning", "\xef\xbb\xbfOutFile=t.c\nmaxZP5=100\nminZP5=0\n", 1, 1,
     "without a byte order mark", "no key"},
    {"near-key", "warning", "OutFile=t.c\nmaxZP5 = 100\nminZP5=0\n", 2, 1, "write 'maxZP5=100'",
     "white space before '='"},
    {"maxzp5-after-minzp5", "warning", "OutFile=t.c\nmaxZP5=100\nminZP5=0\nmaxZP5=5\n", 4, 1,
     "move it before line 3", "skipped"},
    {"no-maxzp5", "warning", "OutFile=t.c\nminZP5=-5\n", 2, 1, "add a line 'maxZP5=NUMBER'",
     "upper end is 0"},
    {"number-trailing", "warning", "OutFile=t.c\nmaxZP5=2,5\nminZP5=0\n", 2, 9, "write 2.5",
     "reads as 2"},
    {"number-trailing", "warning", "OutFile=t.c\nmaxZP5=0x10\nminZP5=-1\n", 2, 9,
     "hexadecimal is not read: write 16", "reads as 0"},
    {"number-missing", "warning", "OutFile=t.c\nmaxZP5=+inf\nminZP5=-1\n", 2, 8, "",
     "'+inf' is no number"},
    {"number-clamped", "warning", "OutFile=t.c\nmaxZP5=1e-400\nminZP5=-1\n", 2, 8, "", "too small"},
    {"wrap", "warning", "OutFile=t.c\nmaxZP5=300\nminZP5=0\n", 2, 8, "",
     "from address 219: its exact value 256.640625 gives entry 1"},
    {"wrap", "warning", "OutFile=t.c\nmaxZP5=-100\nminZP5=0\n", 2, 8, "",
     "from address 3: its exact value -1.171875 gives entry 255"},
    {"flat-range", "warning", "OutFile=t.c\nmaxZP5=5\nminZP5=5\n", 3, 8, "", "both ends are 5"},
    {"outfile-space", "warning", "OutFile=t.c \nmaxZP5=100\nminZP5=0\n", 1, 12,
     "write 'OutFile=t.c'", "ends with white space"},
    {"ctrl-z", "warning", "OutFile=t.c\nmaxZP5=100\nmin\x1aZP5=0\n", 3, 4, "remove the Ctrl-Z",
     "never read"},
    {"outfile-later", "note", "OutFile=t.c\nmaxZP5=100\nminZP5=0\nOutFile=u.c\n", 4, 1, "",
     "(line 1)"},
    {"maxzp5-replaced", "note", "OutFile=t.c\nmaxZP5=5\nmaxZP5=100\nminZP5=0\n", 2, 1, "",
     "line 3"},
    {"minzp5-later", "note", "OutFile=t.c\nmaxZP5=100\nminZP5=0\nminZP5=1\n", 4, 1, "", "(line 3)"},
    {"digits-dropped", "note", "OutFile=t.c\nmaxZP5=100.00000000000000000001\nminZP5=0\n", 2, 8, "",
     "18 significant digits"},
    {"no-final-line-break", "note", "OutFile=t.c\nmaxZP5=100\nminZP5=0\nCString=};", 4, 11,
     "end the line with a line break", "no line break"},
};

// The bytes a finding's line covers in the file are the line it shows: CR
// bytes dropped, without the line break.
void ExpectLineBytes(const Finding& finding, std::string_view ini) {
  if (finding.line == 0) {
    EXPECT_EQ(finding.lineLength, 0u);
    return;
  }
  ASSERT_LE(finding.lineOffset + finding.lineLength, ini.size());
  std::string text;
  for (const char c : ini.substr(static_cast<std::size_t>(finding.lineOffset),
                                 static_cast<std::size_t>(finding.lineLength))) {
    text += c == '\r' ? "" : std::string(1, c);
  }
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  EXPECT_EQ(finding.shownCut ? text.substr(0, finding.shown.size()) : text, finding.shown)
      << "line " << finding.line << " at " << finding.lineOffset << "+" << finding.lineLength;
}

class EveryCode : public testing::TestWithParam<CodeCase> {};

TEST_P(EveryCode, IsFoundWhereItStands) {
  const CodeCase& c = GetParam();
  const CheckResult result = Check(c.ini);
  const Finding* found = nullptr;
  for (const Finding* finding : result.findings.Shown()) {
    if (GetCodeName(finding->code) == c.code) {
      found = finding;
      break;
    }
  }
  ASSERT_NE(found, nullptr) << c.code
                            << " not found; found: " << testing::PrintToString(Codes(result));
  EXPECT_EQ(GetSeverityName(GetSeverity(found->code)), c.severity);
  EXPECT_EQ(found->line, c.line);
  EXPECT_EQ(found->column, c.column);
  ExpectLineBytes(*found, c.ini);
  EXPECT_NE(found->message.find(c.message), std::string::npos) << found->message;
  if (*c.fix == '\0') {
    EXPECT_EQ(found->fix, "");
  } else {
    EXPECT_NE(found->fix.find(c.fix), std::string::npos) << found->fix;
  }
  // An error or a warning makes the status 1; a note (these cases hold no
  // other finding) leaves it 0.
  EXPECT_EQ(result.Status(), std::string_view(c.severity) == "note" ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Check, EveryCode, testing::ValuesIn(kCodeCases),
                         [](const testing::TestParamInfo<CodeCase>& caseInfo) {
                           std::string name;
                           for (const char* p = caseInfo.param.code; *p != '\0'; ++p) {
                             name += *p == '-' ? '_' : *p;
                           }
                           return name + "_" + std::to_string(caseInfo.index);
                         });

TEST(Check, EveryCodeHasACase) {
  for (std::size_t i = 0; i < kCodeCount; ++i) {
    const std::string_view name = GetCodeName(static_cast<Code>(i));
    bool shown = name == "config-not-writable";  // needs a file system: its own test
    for (const CodeCase& c : kCodeCases) {
      shown = shown || name == c.code;
    }
    EXPECT_TRUE(shown) << name;
  }
}

// With CR LF line ends and a byte order mark before them, a finding's line
// still covers exactly its bytes.
TEST(Check, FindingsCoverTheirLinesBytes) {
  const std::string ini = "\xef\xbb\xbf; x\r\nOutFile=t.c\r\nmaxZP5=2,5\r\r\nminZP5=0\r\n";
  const CheckResult result = Check(ini);
  EXPECT_EQ(Codes(result), (std::vector<std::string>{"bom", "number-trailing"}));
  for (const Finding* finding : result.findings.Shown()) {
    ExpectLineBytes(*finding, ini);
  }
  ASSERT_EQ(result.findings.Shown().size(), 2u);
  EXPECT_EQ(result.findings.Shown()[1]->lineOffset, 21u);
  EXPECT_EQ(result.findings.Shown()[1]->lineLength, 13u);
}

TEST(Check, ConfigNotWritableStillTellsTheRest) {
  ReadOnlyInput input("OutFile=t.c\nmaxZP5=300\nminZP5=0\n");
  const CheckResult result = CheckConfiguration(input);
  EXPECT_EQ(Codes(result), (std::vector<std::string>{"config-not-writable", "wrap"}));
  EXPECT_EQ(result.prediction.status, 1);
  ASSERT_EQ(result.prediction.messages.size(), 1u);
  EXPECT_EQ(result.prediction.messages[0].stream, ConsoleStream::kStdout);
  EXPECT_EQ(result.Status(), 1);
}

// Lines that are plainly meant as keys, and lines that are not.
TEST(Check, NearKeysAndOtherSkippedLines) {
  const struct {
    const char* line;
    const char* fix;  // nullptr: no finding
  } kLines[] = {
      {" minZP5=3", "write 'minZP5=3'"},
      {"\tCString=z", "write 'CString=z'"},
      {"MaxZP5=5", "write 'maxZP5=5'"},
      {"cstring=x", "write 'CString=x'"},
      {"maxZP=1", "write 'maxZP5=1'"},
      {"CStrng=x y", "write 'CString=x y'"},
      {"OutFil=a.c", "write 'OutFile=a.c'"},
      {"minZP5 =\t7", "write 'minZP5=7'"},
      {"; comment", nullptr},
      {"[zp5]", nullptr},
      {"max=1", nullptr},
      {"minimum=3", nullptr},
      {"CString", nullptr},
      {"maxZP5 is the upper end", nullptr},
      {"OutFileName=x.c", nullptr},
      {"", nullptr},
  };
  for (const auto& l : kLines) {
    const CheckResult result =
        Check("OutFile=t.c\n" + std::string(l.line) + "\nmaxZP5=100\nminZP5=0\n");
    const std::vector<const Finding*> shown = result.findings.Shown();
    if (l.fix == nullptr) {
      EXPECT_TRUE(shown.empty()) << "'" << l.line << "' gives " << shown.front()->message;
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << l.line;
    EXPECT_EQ(shown[0]->code, Code::kNearKey);
    EXPECT_EQ(shown[0]->line, 2u);
    EXPECT_EQ(shown[0]->fix, l.fix) << l.line;
  }
}

TEST(Check, AllowCommentsSilenceTheirCodesForTheWholeFile) {
  const std::string wraps = "OutFile=t.c\nmaxZP5=300\nminZP5=300\n";  // wrapped and flat
  EXPECT_EQ(Codes(Check(wraps)), (std::vector<std::string>{"wrap", "flat-range"}));
  // Anywhere, after the findings too, with or without a comment mark.
  EXPECT_EQ(Codes(Check(wraps + "; zp5-check: allow wrap\n")),
            (std::vector<std::string>{"flat-range"}));
  EXPECT_EQ(Codes(Check("zp5-check: allow flat-range , wrap\n" + wraps)),
            (std::vector<std::string>{}));
  EXPECT_EQ(Check(wraps + "; zp5-check: allow wrap,flat-range\n").Status(), 0);
  // A line zp5 reads is no comment; an unknown code silences nothing.
  EXPECT_EQ(Codes(Check(wraps + "CString=; zp5-check: allow wrap\n")),
            (std::vector<std::string>{"wrap", "flat-range"}));
  EXPECT_EQ(Codes(Check(wraps + "; zp5-check: allow wraps\n")),
            (std::vector<std::string>{"wrap", "flat-range"}));
}

TEST(Check, CorrectConfigurationsCheckClean) {
  for (const char* ini : {
           "OutFile=t.c\nCString=x\nmaxZP5=100\nminZP5=0\nCString=};\n",
           "; a comment\r\nOutFile=t.c\r\nmaxZP5=256\r\nminZP5=0\r\n",
           "OutFile=t.c\nmaxZP5=255.4\nminZP5=-0.9\n",            // -0.3 gives 0: no wrap
           "OutFile=t.c\nmaxZP5=0\nminZP5=255\nCString=};\n\x1a"  // a DOS editor's last byte,
       }) {
    const CheckResult result = Check(ini);
    EXPECT_EQ(result.Status(), 0) << ini;
    EXPECT_TRUE(result.findings.Shown().empty())
        << ini << ": " << result.findings.Shown()[0]->message;
  }
}

TEST(Check, FindingsBeyondTheCapAreCountedNotKept) {
  std::string ini = "OutFile=t.c\nmaxZP5=100\nminZP5=0\n";
  for (int i = 0; i < 150; ++i) {
    ini += "MaxZP5=1\n";
  }
  const CheckResult result = Check(ini);
  EXPECT_EQ(result.findings.Shown().size(), FindingList::kKeptPerCode);
  EXPECT_EQ(result.findings.Omitted(Code::kNearKey), 150 - FindingList::kKeptPerCode);
  EXPECT_NE(FormatGcc("zp5.ini", result).find("zp5.ini: note: 50 more [near-key] findings"),
            std::string::npos);
}

TEST(Check, GccFormatShowsTheLineAndACaret) {
  const CheckReport report =
      CheckConfigurationBytes("cfg/zp5.ini", "OutFile=t.c\n\tmaxZP5 = 100\nminZP5=0\n");
  EXPECT_EQ(report.gcc,
            "cfg/zp5.ini:2:1: warning: this line is skipped: a key counts only at the very "
            "start of a line [near-key]\n"
            "    2 | \tmaxZP5 = 100\n"
            "      | ^\n"
            "cfg/zp5.ini:2:1: note: write 'maxZP5=100'\n"
            "cfg/zp5.ini:3:1: warning: no \"maxZP5=\" line before this first \"minZP5=\" line: "
            "the upper end is 0 [no-maxzp5]\n"
            "    3 | minZP5=0\n"
            "      | ^\n"
            "cfg/zp5.ini:3:1: note: add a line 'maxZP5=NUMBER' before line 3\n"
            "cfg/zp5.ini:3:8: warning: both ends are 0: every entry of the table is the same "
            "[flat-range]\n"
            "    3 | minZP5=0\n"
            "      |        ^\n");
  EXPECT_EQ(report.status, 1);
  // The caret keeps a tab where the line has one.
  const CheckReport trailing =
      CheckConfigurationBytes("zp5.ini", "OutFile=t.c\nmaxZP5=\t1,5\nminZP5=0\n");
  EXPECT_NE(trailing.gcc.find("    2 | maxZP5=\t1,5\n      |        \t ^\n"), std::string::npos)
      << trailing.gcc;
  // About the whole file: the file's name alone, and null in JSON.
  const CheckReport whole = CheckConfigurationBytes("zp5.ini", "maxZP5=100\nminZP5=0\n");
  EXPECT_EQ(whole.gcc.substr(0, whole.gcc.find('\n')),
            "zp5.ini: error: no \"OutFile=\" line: zp5 writes nothing and ends with status 1 "
            "[no-outfile]");
  EXPECT_NE(whole.json.find("\"code\": \"no-outfile\", \"severity\": \"error\", \"line\": null, "
                            "\"column\": null"),
            std::string::npos)
      << whole.json;
}

TEST(Check, ExplanationTellsThePrediction) {
  const char* const pwmDuty =
      "OutFile=pwm_duty.c\nCString=a\nCString=b\nCString=\nCString=c\nmaxZP5=100\nminZP5=0\n"
      "CString=};\n";
  EXPECT_EQ(CheckConfigurationBytes("zp5.ini", pwmDuty).explain,
            "writes pwm_duty.c: 4 lines before the table, 256 rows for 0 to 99.609375 in steps "
            "of 0.390625, entries 0 to 100, 1 line after; exit status 0\n");
  EXPECT_EQ(CheckConfigurationBytes("zp5.ini", "OutFile=t.c\nmaxZP5=300\nminZP5=0\n").explain,
            "writes t.c: 0 lines before the table, 256 rows for 0 to 298.828125 in steps of "
            "1.171875, entries 0 to 255, wrapping at address 219, 0 lines after; exit status 0\n");
  EXPECT_EQ(CheckConfigurationBytes("zp5.ini", "OutFile=t.c\nCString=x\n").explain,
            "writes t.c: 1 line (the leader lines alone), then stops; exit status 3, printing "
            "\"Check papametrs K and maxAmpl.\"\n");
  EXPECT_EQ(CheckConfigurationBytes("zp5.ini", "OutFile=zp5.ini\n").explain,
            "writes nothing: the output \"zp5.ini\" cannot be created; exit status 2, printing "
            "\"Cannot open output file.\"\n");
}

TEST(Check, JsonEscapesEveryByte) {
  EXPECT_EQ(JsonString("a\"b\\c\n\r\t\x01\x7f"), "\"a\\\"b\\\\c\\n\\r\\t\\u0001\\u007f\"");
  // Bytes that are no UTF-8 become code points; valid UTF-8 stays.
  EXPECT_EQ(JsonString("\xff\xd0\x9d\xc0\x80"), "\"\\u00ff\xd0\x9d\\u00c0\\u0080\"");
  const CheckReport report = CheckConfigurationBytes("a\"b.ini", "OutFile=\xfft.c\n");
  EXPECT_EQ(report.json.substr(0, 20), "{\"file\": \"a\\\"b.ini\",");
  EXPECT_NE(report.json.find("\"output\": \"\\u00fft.c\""), std::string::npos) << report.json;
}

TEST(Check, SvgIsThePlotOfThePredictedRows) {
  const CheckReport report =
      CheckConfigurationBytes("zp5.ini", "OutFile=offset.c\nmaxZP5=-64\nminZP5=64\n");
  EXPECT_EQ(report.svg.substr(0, 4), "<svg");
  EXPECT_NE(report.svg.find(">offset.c</text>"), std::string::npos);
  EXPECT_NE(report.svg.find("stroke-dasharray"), std::string::npos);  // the wrap at 130
}

}  // namespace
}  // namespace zp5::check
