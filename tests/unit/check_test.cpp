// zp5-check's core: every code on a small configuration that shows it, with
// its place, severity and fix; the allow-comments; the statuses; the texts
// the command line prints; the certain fixes applied.
#include "check/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_api.h"
#include "check/check_input.h"
#include "check/diff_header.h"
#include "check/fix_apply.h"
#include "check/report.h"
#include "check_cli/check_files.h"
#include "check_cli/fix_file.h"
#include "console.h"
#include "dos_text.h"
#include "memory_host.h"
#include "repro/configurations.h"

namespace zp5::check {
namespace {

#ifdef _WIN32  // the checker follows the folders of the system it is built for
// Tells EveryCodeHasACase whether the "outfile-windows-path" cases exist: they sit inside an
// #ifndef _WIN32 in both tables, so where this is true the code has no row and must be excused by
// name. Change it together with those two blocks.
constexpr bool kBackslashIsSeparator = true;
#else
constexpr bool kBackslashIsSeparator = false;
#endif

// The name given here matters as much as the bytes: it is the configuration's own name, which the
// cases "OutFile=./zp5.ini" and "OutFile=ZP5.INI" are written to run into. Rename it and those
// cases lose their findings.
CheckResult Check(std::string_view ini) {
  BytesInput input("zp5.ini", ini);
  return CheckConfiguration(input);
}

// A configuration zp5 cannot open for updating.
class ReadOnlyInput final : public CheckInput {
 public:
  // Forwards to a BytesInput, so that the text itself is read exactly as Check reads it and a
  // difference in the findings can come from the answer to OpensForUpdate alone.
  explicit ReadOnlyInput(std::string_view ini) : bytes_("zp5.ini", ini) {}
  bool Open() override { return bytes_.Open(); }
  ReadResult Read(char* buffer, std::size_t size) override { return bytes_.Read(buffer, size); }
  void Close() override { bytes_.Close(); }
  // The one answer that is not forwarded. Opening and reading still succeed, which is why a check
  // of this input can report on the keys as well as on the file.
  bool OpensForUpdate() override { return false; }
  OutputProbe ProbeOutput(const std::string& name) override { return bytes_.ProbeOutput(name); }
  std::size_t OutputNameLimit() override { return bytes_.OutputNameLimit(); }

 private:
  BytesInput bytes_;
};

// Keeps the order of Shown(), repeats included. Tests compare the whole vector, so an extra
// finding or a changed order fails them just as an absent finding does.
std::vector<std::string> Codes(const CheckResult& result) {
  const std::vector<const Finding*> shown = result.findings.Shown();
  std::vector<std::string> codes;
  std::transform(shown.begin(), shown.end(), std::back_inserter(codes),
                 [](const Finding* finding) { return std::string(GetCodeName(finding->code)); });
  return codes;
}

// Gives the first shown finding of that code, or nullptr. The pointer leads to a finding reached
// through the result, not to the local vector, so callers hold the CheckResult in a variable while
// they read through it. The one call on a temporary, in RemoveTheirFindingAndGiveTheTableMeant,
// merely compares the pointer with nullptr.
const Finding* FindCode(const CheckResult& result, std::string_view code) {
  const std::vector<const Finding*> shown = result.findings.Shown();
  const auto found = std::find_if(shown.begin(), shown.end(), [code](const Finding* finding) {
    return GetCodeName(finding->code) == code;
  });
  return found != shown.end() ? *found : nullptr;
}

using namespace std::string_view_literals;

struct CodeCase {
  const char* code;
  const char* severity;
  // A view and not a char pointer because the UTF-16 rows hold NUL bytes. Those rows need the sv
  // suffix as well: without it the view would be built by strlen and end at the first NUL, after a
  // single letter.
  std::string_view ini;
  uint64_t line;  // 0: the whole file
  // Counted from 1. In "maxZP5=2,5" the key and its '=' take columns 1 to 7 and the 2 takes column
  // 8, so the comma that stops the number is at column 9.
  uint64_t column;
  // A part of the fix is enough, as with the message, but "" is strict: it demands that the
  // finding offers no fix at all.
  const char* fix;      // "": none
  const char* message;  // a part of the message
};

// One configuration per code (and a second where a code has two forms).
const CodeCase kCodeCases[] = {
    {"no-outfile", "error", "maxZP5=100\nminZP5=0\n", 1, 1, "add a line 'OutFile=NAME'",
     "status 1"},
    {"empty-outfile", "error", "OutFile=\nmaxZP5=100\nminZP5=0\n", 1, 9,
     "write the name after \"OutFile=\"", "status 2"},
    {"outfile-is-config", "error", "OutFile=./zp5.ini\nmaxZP5=100\nminZP5=0\n", 1, 9,
     "name another file", "status 2"},
    {"no-minzp5", "error", "OutFile=t.c\nCString=x\nmaxZP5=100\n", 1, 1,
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
    // A key zp5 never reads: a note where its value is the one read, a
    // warning where it is another.
    {"outfile-later", "note", "OutFile=t.c\nmaxZP5=100\nminZP5=0\nOutFile=t.c\n", 4, 1, "",
     "(line 1)"},
    {"outfile-conflict", "warning", "OutFile=t.c\nmaxZP5=100\nminZP5=0\nOutFile=u.c\n", 4, 9,
     "remove this line, or write this name in line 1", "zp5 writes t.c, not u.c"},
    {"maxzp5-replaced", "note", "OutFile=t.c\nmaxZP5=100\nmaxZP5=1e2\nminZP5=0\n", 2, 1, "",
     "line 3"},
    {"maxzp5-conflict", "warning", "OutFile=t.c\nmaxZP5=5\nmaxZP5=100\nminZP5=0\n", 2, 8,
     "remove the line that is not meant", "zp5 takes maxZP5=100, not 5"},
    {"minzp5-later", "note", "OutFile=t.c\nmaxZP5=100\nminZP5=0\nminZP5= 0.0\n", 4, 1, "",
     "(line 3)"},
    {"minzp5-conflict", "warning", "OutFile=t.c\nmaxZP5=100\nminZP5=0\nminZP5=-0\n", 4, 8,
     "write its value in line 3", "zp5 takes minZP5=0, not -0"},
    {"digits-dropped", "note", "OutFile=t.c\nmaxZP5=100.00000000000000000001\nminZP5=0\n", 2, 8, "",
     "18 significant digits"},
    {"no-final-line-break", "note", "OutFile=t.c\nmaxZP5=100\nminZP5=0\nCString=};", 4, 11,
     "end the line with a line break", "no line break"},
    // The habits of other editors and formats, each at its own line.
    {"utf16", "error", "O\0u\0t\0F\0i\0l\0e\0=\0t\0.\0c\0\n\0"sv, 1, 1, "UTF-8 or ASCII",
     "UTF-16 text (little-endian"},
    {"utf16", "error", "\xfe\xff\0O\0u\0t\0F"sv, 1, 1, "UTF-8 or ASCII", "(big-endian"},
    {"bom-inside", "warning", "OutFile=t.c\nmaxZP5=100\n\xef\xbb\xbfminZP5=0\n", 3, 1,
     "remove the byte order mark", "hides the key"},
    {"cr-line-end", "warning", "OutFile=t.c\nmaxZP5=100\rminZP5=0\n", 2, 11, "LF or CR LF",
     "part of line 2"},
    {"invisible-char", "warning", "OutFile=t.c\n\xc2\xa0maxZP5=100\nminZP5=0\n", 2, 1,
     "write 'maxZP5=100'", "U+00A0 (no-break space) hides the key \"maxZP5=\""},
    {"invisible-char", "warning",
     "OutFile=t.c\nmaxZP5=1\xe2\x80\x8b"
     "00\nminZP5=0\n",
     2, 9, "write 'maxZP5=100'", "U+200B (zero-width space) in the value"},
    {"lookalike-char", "warning", "OutFile=t.c\nm\xd0\xb0xZP5=100\nminZP5=0\n", 2, 2,
     "write 'maxZP5=100'", "U+0430 (Cyrillic letter, like 'a')"},
    {"lookalike-char", "warning",
     "OutFile=t.c\nmaxZP5=100\nminZP5=\xe2\x88\x92"
     "5\n",
     3, 8, "write 'minZP5=-5'", "U+2212 (minus sign, like '-')"},
    {"lookalike-char", "warning",
     "OutFile=t.c\nmaxZP5=\xef\xbc\x91\xef\xbc\x90\xef\xbc\x90\nminZP5=0\n", 2, 8,
     "write 'maxZP5=100'", "U+FF11 (fullwidth digit, like '1')"},
    {"lookalike-char", "warning",
     "OutFile=t.c\nmaxZP5=100\nminZP5=\xe2\x80\x93"
     "5\n",
     3, 8, "write 'minZP5=-5'", "U+2013 (en dash"},
    {"near-key", "warning", "OutFile=t.c\nmaxZP5 : 100\nminZP5=0\n", 2, 7, "write 'maxZP5=100'",
     "white space and ':' stands where zp5 needs '=' right after \"maxZP5\""},
    {"outfile-quoted", "warning", "OutFile=\"t.c\"\nmaxZP5=100\nminZP5=0\n", 1, 9,
     "write 'OutFile=t.c'", "quotes"},
    {"outfile-comment", "warning", "OutFile=t.c ; generated\nmaxZP5=100\nminZP5=0\n", 1, 12,
     "write 'OutFile=t.c'", "'; generated'"},
    {"outfile-comment", "warning", "OutFile='t.c'\t# pwm\nmaxZP5=100\nminZP5=0\n", 1, 14,
     "write 'OutFile=t.c'", "'# pwm'"},
#ifndef _WIN32  // there '\' and a drive letter name folders
    {"outfile-windows-path", "warning", "OutFile=gen\\t.c\nmaxZP5=100\nminZP5=0\n", 1, 12,
     "write 'OutFile=gen/t.c'", "one file named gen\\t.c"},
    {"outfile-windows-path", "warning", "OutFile=C:\\fw\\t.c\nmaxZP5=100\nminZP5=0\n", 1, 9,
     "relative to the configuration's folder", "drive letter"},
#endif
    {"outfile-punctuation", "warning", "OutFile=pwm.c,\nmaxZP5=100\nminZP5=0\n", 1, 14,
     "write 'OutFile=pwm.c'", "',' ends the output name"},
    {"outfile-punctuation", "warning", "OutFile=>pwm.c\nmaxZP5=100\nminZP5=0\n", 1, 9,
     "write 'OutFile=pwm.c'", "'=>' is no separator of zp5's"},
    {"number-missing", "warning", "OutFile=t.c\nmaxZP5==100\nminZP5=0\n", 2, 8,
     "write '=' alone before the number", "'==' is no separator of zp5's"},
    {"outfile-lookalike", "warning",
     "OutFile=pwm\xe2\x80\xa4"
     "c\nmaxZP5=100\nminZP5=0\n",
     1, 12, "write 'OutFile=pwm.c'", "U+2024 (one dot leader"},
    {"outfile-quoted", "warning", "OutFile=\xc2\xabpwm.c\xc2\xbb\nmaxZP5=100\nminZP5=0\n", 1, 9,
     "write 'OutFile=pwm.c'", "typographic quotes"},
    {"outfile-config-case", "warning", "OutFile=ZP5.INI\nmaxZP5=100\nminZP5=0\n", 1, 9,
     "name another file", "letter case"},
    {"outfile-strange-char", "warning", "OutFile=t\x01.c\nmaxZP5=100\nminZP5=0\n", 1, 10, "",
     "a control byte"},
    {"outfile-strange-char", "warning", "OutFile=my table.c\nmaxZP5=100\nminZP5=0\n", 1, 11, "",
     "a blank"},
    {"unknown-code", "warning", "; zp5-check: allow wrapp\nOutFile=t.c\nmaxZP5=100\nminZP5=0\n", 1,
     20, "the codes", "'wrapp' is no code"},
    {"c-opener-after-table", "warning",
     "OutFile=t.c\nmaxZP5=100\nminZP5=0\nCString=const unsigned char pwm[256] = {\nCString=};\n", 4,
     40, "move the line before the first \"minZP5=\" line", "after the 256 rows"},
    {"c-closer-before-table", "warning",
     "OutFile=t.c\nCString=uint8_t pwm[] = {\nCString=};\nmaxZP5=100\nminZP5=0\n", 3, 9,
     "move the line after", "closes the array before the table"},
    {"c-unbalanced", "warning",
     "OutFile=t.c\nCString=int t[256] = {\nmaxZP5=100\nminZP5=0\nCString=}};\n", 5, 10,
     "remove the second '}'", "one '}' too many"},
    {"c-unbalanced", "warning",
     "OutFile=t.c\nCString=int t[256] = {{\nmaxZP5=100\nminZP5=0\nCString=};\n", 2, 22,
     "write one '{' here", "two '{' open the array"},
    {"c-unbalanced", "warning",
     "OutFile=t.c\nCString=int t[256] = {\nmaxZP5=100\nminZP5=0\nCString=) ;\n", 5, 9,
     "its own kind", "this ')' closes a '{'"},
    {"c-array-size", "warning",
     "OutFile=t.c\nCString=uint8_t t[0xFF] = {\nmaxZP5=100\nminZP5=0\nCString=};\n", 2, 19,
     "write 256", "declared with 255 entries"},
    {"c-no-brace", "warning",
     "OutFile=t.c\nCString=uint8_t t[256] =\nmaxZP5=100\nminZP5=0\nCString=};\n", 2, 24,
     "write '{' after the '='", "no '{'"},
    {"c-no-semicolon", "warning",
     "OutFile=t.c\nCString=uint8_t t[256] = {\nmaxZP5=100\nminZP5=0\nCString=}\n", 5, 9,
     "write ';' after the '}'", "without ';'"},
    {"c-unterminated", "warning",
     "OutFile=t.c\nCString=char n[] = \"pwm;\nCString=uint8_t t[] = {\nmaxZP5=100\nminZP5=0\n"
     "CString=};\n",
     2, 20, "close it with '\"'", "the string opened here ends with the line"},
    {"c-unterminated", "warning",
     "OutFile=t.c\nCString=uint8_t t[] = { /* PWM\nmaxZP5=100\nminZP5=0\nCString=};\n", 2, 25,
     "close it with '*/'", "runs on into the header comment"},
    {"c-typographic", "warning",
     "OutFile=t.c\nCString=#include \xe2\x80\x9cpwm.h\xe2\x80\x9d\nCString=uint8_t t[] = {\n"
     "maxZP5=100\nminZP5=0\nCString=};\n",
     2, 18, "write '\"'", "U+201C"},
    {"c-continuation", "warning",
     "OutFile=t.c\nCString=#define PWM_MAX 100 \\\n  /* percent */\nCString=uint8_t t[] = {\n"
     "maxZP5=100\nminZP5=0\nCString=};\n",
     2, 29, "start line 3 with 'CString='", "line 3 after it is no \"CString=\" line"},
    {"c-unbalanced", "warning", "OutFile=t.c\nCString=uint8_t t[256] = {\nmaxZP5=100\nminZP5=0\n",
     2, 26, "'CString=};'", "a C source file is compiled on its own"},
    {"c-no-trailer", "note", "OutFile=t.inc\nCString=uint8_t t[256] = {\nmaxZP5=100\nminZP5=0\n", 2,
     26, "'CString=};'", "a file that includes this one closes it"},
    {"last-entry-short", "note", "OutFile=t.c\nmaxZP5=255\nminZP5=0\n", 2, 8,
     "for entries up to 255, write maxZP5=256", "last entry is 254 (exact value 254.0039062)"},
    {"flat-range", "warning", "OutFile=t.c\nmaxZP5=0.4\nminZP5=0.3\n", 3, 8, "",
     "the ends differ, but by so little that every entry of the table is 0"},
    {"number-trailing", "warning", "OutFile=t.c\nmaxZP5=1,5e2\nminZP5=0\n", 2, 9, "write 1.5e2",
     "reads as 1"},
    {"number-trailing", "warning", "OutFile=t.c\nmaxZP5=1,000\nminZP5=0\n", 2, 9,
     "ambiguous: write 1000 for thousands, or 1.000 for a decimal comma", "reads as 1"},
};

// The bytes a finding's line covers in the file are the line it shows: CR
// bytes dropped, without the line break.
void ExpectLineBytes(const Finding& finding, std::string_view ini) {
  // A finding about no line must also cover no bytes; there is then no text to compare, so the
  // helper ends here.
  if (finding.line == 0) {
    EXPECT_EQ(finding.lineLength, 0u);
    return;
  }
  // Guards the substr below, which throws when the offset lies past the end of the text. An ASSERT
  // leaves this helper alone: the calling test goes on with its own checks.
  ASSERT_LE(finding.lineOffset + finding.lineLength, ini.size());
  std::string text;
  for (const char c : ini.substr(static_cast<std::size_t>(finding.lineOffset),
                                 static_cast<std::size_t>(finding.lineLength))) {
    // Drops each CR wherever it stands, not just the one before the LF. The bytes
    // "maxZP5=2,5\r\r\n" therefore become "maxZP5=2,5\n", and the step below removes the LF.
    text += c == '\r' ? "" : std::string(1, c);
  }
  // The LF is taken off only when it is there: the last line of a file may end without one, as in
  // the "no-final-line-break" case.
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  // When shownCut is set, the finding holds just the beginning of a long line, so the rebuilt text
  // is cut to the same length before the two are compared. Without the flag the whole line has to
  // match.
  EXPECT_EQ(finding.shownCut ? text.substr(0, finding.shown.size()) : text, finding.shown)
      << "line " << finding.line << " at " << finding.lineOffset << "+" << finding.lineLength;
}

// Makes each row of kCodeCases a test of its own, so one failing row does not hide those after it
// and a single row can be run by its name.
class EveryCode : public testing::TestWithParam<CodeCase> {};

TEST_P(EveryCode, IsFoundWhereItStands) {
  const CodeCase& c = GetParam();
  const CheckResult result = Check(c.ini);
  // FindCode returns the first finding of the code, so where a configuration raises the same code
  // twice, the row has to give the place of the first one shown.
  const Finding* found = FindCode(result, c.code);
  // Has to be an ASSERT, since the lines below read through the pointer. The list of codes that
  // were found instead is built only when this fails.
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
                           // GoogleTest takes letters, digits and underscores in a parameter's
                           // name and wants each name to be unique. So '-' becomes '_', and the
                           // row's index is added because codes repeat: the two "fp-domain" rows
                           // become fp_domain_5 and fp_domain_6. Adding a row in the middle of the
                           // table renames the tests after it.
                           std::string name;
                           for (const char* p = caseInfo.param.code; *p != '\0'; ++p) {
                             name += *p == '-' ? '_' : *p;
                           }
                           return name + "_" + std::to_string(caseInfo.index);
                         });

TEST(Check, EveryCodeHasACase) {
  // Casts every number below kCodeCount to a Code, which relies on the enumerators running from 0
  // without gaps. A code added without a row in kCodeCases fails here, unless it is one of the
  // names excused below.
  for (std::size_t i = 0; i < kCodeCount; ++i) {
    const std::string_view name = GetCodeName(static_cast<Code>(i));
    // These need a file system, or another system: their own tests.
    bool shown = name == "config-not-writable" || name == "outfile-not-created" ||
                 (kBackslashIsSeparator && name == "outfile-windows-path");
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
  // The doubled CR at the end of the maxZP5 line gives no "cr-line-end" finding of its own: both
  // CRs stand directly before the LF, with no text of a further line after them.
  EXPECT_EQ(Codes(result), (std::vector<std::string>{"bom", "number-trailing"}));
  for (const Finding* finding : result.findings.Shown()) {
    ExpectLineBytes(*finding, ini);
  }
  // Checked before the second element is read: Codes matched with an EXPECT, which lets the test
  // run on after a mismatch.
  ASSERT_EQ(result.findings.Shown().size(), 2u);
  // The offset counts everything before the line: 3 bytes of byte order mark, 5 of "; x\r\n" and
  // 13 of "OutFile=t.c\r\n" make 21. The length of 13 is the 10 visible characters, two CRs and
  // the LF.
  EXPECT_EQ(result.findings.Shown()[1]->lineOffset, 21u);
  EXPECT_EQ(result.findings.Shown()[1]->lineLength, 13u);
}

TEST(Check, ConfigNotWritableStillTellsTheRest) {
  ReadOnlyInput input("OutFile=t.c\nmaxZP5=300\nminZP5=0\n");
  const CheckResult result = CheckConfiguration(input);
  // The "wrap" finding comes from maxZP5=300 and shows that the check reads on to the range after
  // it has found the file not writable.
  EXPECT_EQ(Codes(result), (std::vector<std::string>{"config-not-writable", "wrap"}));
  // Two statuses are in play. prediction.status is what zp5 itself would end with, while Status()
  // is the checker's own result. Both are 1 here, but they are not tied: an empty "OutFile=" makes
  // zp5 end with 2 while the checker still gives 1.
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
      // Above the "minZP5=" line zp5 reads, the fix would change the range.
      {" minZP5=3",
       "write 'minZP5=3' (not done for you: zp5 would then take its lower end from "
       "this line in place of line 4)"},
      {"\tCString=z", "write 'CString=z'"},
      {"MaxZP5=5", "write 'maxZP5=5'"},
      {"cstring=x", "write 'CString=x'"},
      {"maxZP=1", "write 'maxZP5=1'"},
      {"CStrng=x y", "write 'CString=x y'"},
      {"OutFil=a.c", "write 'OutFile=a.c'"},
      {"minZP5 =\t7",
       "write 'minZP5=7' (not done for you: zp5 would then take its lower end "
       "from this line in place of line 4)"},
      // One model of a mistyped key: case, a prefix, a split name, other
      // formats' separators, one edit or one swap.
      {"minPZ5=0", "write 'minZP5=0'"},
      {"OutFlie=a.c", "write 'OutFile=a.c'"},
      {"Out File=a.c", "write 'OutFile=a.c'"},
      {"max ZP5 = 100", "write 'maxZP5=100'"},
      {"export maxZP5=100", "write 'maxZP5=100'"},
      {"EXPORT maxZP5=100", "write 'maxZP5=100'"},
      {"Export maxZP5=100", "write 'maxZP5=100'"},
      {"set maxZP5=100", "write 'maxZP5=100'"},
      {"SET maxZP5=100", "write 'maxZP5=100'"},
      {"- maxZP5: 100", "write 'maxZP5=100'"},
      {"$maxZP5=100", "write 'maxZP5=100'"},
      {"maxZP5 := 100", "write 'maxZP5=100'"},
      {"maxZP5 => 100", "write 'maxZP5=100'"},
      {"OutFlie: a.c", "write 'OutFile=a.c'"},
      {"CString const uint8_t t[256] = {", "write 'CString=const uint8_t t[256] = {'"},
      {"OutFile = a.c", "write 'OutFile=a.c'"},
      {"CString = };", "write 'CString=};'"},
      {"export PATH=/usr/bin", nullptr},
      {"set -e", nullptr},
      {"- item: 3", nullptr},
      {"maximum: 100", nullptr},
      {"Colour=green ; another tool's setting", nullptr},
      {"Offset=3", nullptr},
      {"; comment", nullptr},
      {"[zp5]", nullptr},
      {"max=1", nullptr},
      {"minimum=3", nullptr},
      {"CString", nullptr},
      {"maxZP5 is the upper end", nullptr},
      {"OutFileName=x.c", nullptr},
      {"", nullptr},
      // Other formats' separators.
      {"maxZP5:100", "write 'maxZP5=100'"},
      {"maxZP5 100", "write 'maxZP5=100'"},
      {"maxZP5\t-5", "write 'maxZP5=-5'"},
      {"maxZP5100", "write 'maxZP5=100'"},
      {"\"maxZP5\": 100,", "write 'maxZP5=100'"},
      {"  maxZP5: 100", "write 'maxZP5=100'"},
      {"OutFile: a.c", "write 'OutFile=a.c'"},
      {"\"OutFile\": \"a.c\",", "write 'OutFile=a.c'"},
      {"maxZP5: the upper end", nullptr},
      {"OutFile name", nullptr},
      {"CString x", nullptr},
      // Comments, whatever they hold: alternatives and documentation.
      {";maxZP5=50", nullptr},
      {"#minZP5=10", nullptr},
      {";OutFile=old.c", nullptr},
      {";maxZP5=<number>", nullptr},
      {"  ; MaxZP5 = 50", nullptr},
      {"# \xd0\xbc"
       "axZP5=1",
       nullptr},
      {"; zp5-check: allow wrap", nullptr},
  };
  for (const auto& l : kLines) {
    const CheckResult result =
        Check("OutFile=t.c\n" + std::string(l.line) + "\nmaxZP5=100\nminZP5=0\n");
    const std::vector<const Finding*> shown = result.findings.Shown();
    if (l.fix == nullptr) {
      // The message streamed after << is evaluated only when the expectation fails, which is when
      // shown holds something. On the passing path front() is not called on the empty vector.
      EXPECT_TRUE(shown.empty()) << "'" << l.line << "' gives " << shown.front()->message;
      continue;
    }
    // Exactly one finding: a mistyped key must not be reported a second time under another code,
    // for example as an invisible character or as a conflict with the real key.
    ASSERT_EQ(shown.size(), 1u) << l.line;
    EXPECT_EQ(shown[0]->code, Code::kNearKey);
    EXPECT_EQ(shown[0]->line, 2u);
    EXPECT_EQ(shown[0]->fix, l.fix) << l.line;
  }
}

TEST(Check, AllowCommentsSilenceTheirCodesForTheWholeFile) {
  const std::string wraps = "OutFile=t.c\nmaxZP5=300\nminZP5=300\n";  // wrapped and flat
  // The baseline for the checks below: both findings show, in this order, when nothing allows
  // them. Without it a configuration that had stopped raising them would make the silenced cases
  // pass for the wrong reason.
  EXPECT_EQ(Codes(Check(wraps)), (std::vector<std::string>{"wrap", "flat-range"}));
  // Anywhere, after the findings too, with or without a comment mark.
  EXPECT_EQ(Codes(Check(wraps + "; zp5-check: allow wrap\n")),
            (std::vector<std::string>{"flat-range"}));
  // Blanks around the comma of the list are accepted, and so is a line with no ';' or '#' in
  // front. Here the line also comes before the keys it concerns, where the case above has it after
  // them.
  EXPECT_EQ(Codes(Check("zp5-check: allow flat-range , wrap\n" + wraps)),
            (std::vector<std::string>{}));
  // A silenced warning no longer counts towards the status either, so a build that looks just at
  // the exit status passes as well.
  EXPECT_EQ(Check(wraps + "; zp5-check: allow wrap,flat-range\n").Status(), 0);
  // A line zp5 reads is no comment; an unknown code silences nothing.
  EXPECT_EQ(Codes(Check(wraps + "CString=; zp5-check: allow wrap\n")),
            (std::vector<std::string>{"wrap", "flat-range"}));
  EXPECT_EQ(Codes(Check(wraps + "; zp5-check: allow wraps\n")),
            (std::vector<std::string>{"wrap", "flat-range", "unknown-code"}));
}

TEST(Check, AllowNextLineSilencesTheLineAfterItAlone) {
  const CheckResult result = Check(
      "OutFile=t.c\n# zp5-check: allow-next-line near-key\nMaxZP5=1\nMaxZP5=2\nmaxZP5=100\n"
      "; zp5-check: allow-next-line flat-range,wrap\nminZP5=0\n");
  const std::vector<const Finding*> shown = result.findings.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->code, Code::kNearKey);
  EXPECT_EQ(shown[0]->line, 4u);
  // The line after is not the whole file: a wrap elsewhere still shows.
  EXPECT_EQ(Codes(Check("OutFile=t.c\n; zp5-check: allow-next-line wrap\nCString=x\n"
                        "maxZP5=300\nminZP5=0\n")),
            (std::vector<std::string>{"wrap"}));
}

// --fix replaces nothing when the file changed after it was read: in its
// size, or in its bytes alone (a write within the clock's tick leaves the
// times as they were).
TEST(Fixes, InPlaceRefusesAFileThatChangedDuringTheCheck) {
  const std::string path = testing::TempDir() + "zp5-check-fix-test.ini";
  // Writes the file over. With "wb" the old contents are cut off first; with "r+b" they are
  // overwritten from the start and anything longer than the new text would remain, so the texts
  // passed with it are at least as long as "maxZP5 = 1\n". The ASSERT ends just the lambda, not
  // the test.
  const auto write = [&path](const char* bytes, const char* mode = "wb") {
    std::FILE* file = std::fopen(path.c_str(), mode);
    ASSERT_NE(file, nullptr);
    std::fputs(bytes, file);
    std::fclose(file);
  };
  // The first text is one byte longer than the original 11 and so changes the size. The second has
  // the same 11 bytes in length, so the change can be told by comparing contents.
  for (const char* meanwhile : {"maxZP5 = 22\n", "maxZP5 = 2\n"}) {
    write("maxZP5 = 1\n");
    // A new object for each round, opened before the other write happens: what Open read is what
    // Replace later holds the file against. An empty string from Open means success.
    FileToFix file;
    ASSERT_EQ(file.Open(path), "");
    EXPECT_EQ(file.bytes(), "maxZP5 = 1\n");
    write(meanwhile, "r+b");  // in place, as an editor that writes the file over
    EXPECT_NE(file.Replace("maxZP5=1\n").refused.find("changed during the check"),
              std::string::npos)
        << meanwhile;
    // The refusal alone is not enough. The file on disk must still hold the other writer's text,
    // so the check is made on the bytes read back.
    std::string now;
    ASSERT_TRUE(ReadWholeFile(path, now));
    EXPECT_EQ(now, meanwhile);
  }
  // The counterpart without a write in between. The file still holds "maxZP5 = 2\n" from the last
  // round, and opening it again makes that the new starting point, so this time the replacement
  // goes through.
  FileToFix file;
  ASSERT_EQ(file.Open(path), "");
  const FixOutcome outcome = file.Replace("maxZP5=22\n");
  EXPECT_EQ(outcome.refused, "");
  EXPECT_FALSE(outcome.lateWrite);
  std::string now;
  ASSERT_TRUE(ReadWholeFile(path, now));
  EXPECT_EQ(now, "maxZP5=22\n");
  std::remove(path.c_str());
}

// C as it is written in many styles, around the table: no finding.
TEST(CText, CorrectCInCommonStylesChecksClean) {
  // Each entry is one configuration with a trait that a simple brace or quote counter would trip
  // on: sizes written 256U, 0x100 and 0400, all equal to 256; 258 entries where two stand before
  // the table; "{{" for a nested array; brackets inside a string and a character constant; an
  // apostrophe within #if 0. A new rule about the C text should be tried against these first.
  const std::pair<const char*, std::string_view> kCases[] = {
      {"allman",
       "OutFile=pwm.c\n"
       "CString=static const unsigned char pwm_duty[256] =\n"
       "CString={\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=};\n"},
      {"attr",
       "OutFile=pwm.c\n"
       "CString=__attribute__((section(\".rodata.pwm\"), aligned(4)))\n"
       "CString=const uint8_t pwm[256] __attribute__((used)) = {\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=};\n"},
      {"bare",
       "OutFile=pwm.inc\n"
       "CString=/* rows only, included inside braces elsewhere */\n"
       "maxZP5=100\n"
       "minZP5=0\n"},
      {"blockc",
       "OutFile=pwm.c\n"
       "CString=/*\n"
       "CString= * PWM duty table.\n"
       "CString= * Don't edit: generated by zp5.\n"
       "CString= */\n"
       "CString=const uint8_t pwm[256U] =\n"
       "CString=    {\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=    };\n"},
      {"cpp",
       "OutFile=pwm.cpp\n"
       "CString=#include <array>\n"
       "CString=namespace fw {\n"
       "CString=constexpr std::array<std::uint8_t, 256> pwm = {{\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=}};\n"
       "CString=}  // namespace fw\n"},
      {"crlf",
       "OutFile=pwm.c\r\n"
       "CString=const uint8_t pwm[256] = {\r\n"
       "maxZP5=100\r\n"
       "minZP5=0\r\n"
       "CString=};\r\n"},
      {"designated",
       "OutFile=pwm.c\n"
       "CString=struct t { int n; const uint8_t *v; };\n"
       "CString=static const uint8_t v[256] = {\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=};\n"
       "CString=const struct t tab = { .n = 256, .v = v };\n"
       "CString=const struct t arr[] = { [0] = { .n = 1 }, [1] = { .n = 2 } };\n"},
      {"externc",
       "OutFile=pwm.h\n"
       "CString=#ifndef PWM_H\n"
       "CString=#define PWM_H\n"
       "CString=#ifdef __cplusplus\n"
       "CString=extern \"C\" {\n"
       "CString=#endif\n"
       "CString=static const uint8_t pwm[0x100] = {\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=};\n"
       "CString=#ifdef __cplusplus\n"
       "CString=}\n"
       "CString=#endif\n"
       "CString=#endif /* PWM_H */\n"},
      {"knr",
       "OutFile=pwm.c\n"
       "CString=/* PWM duty */\n"
       "CString=#include <stdint.h>\n"
       "CString=#include \"pwm.h\"\n"
       "CString=\n"
       "CString=const uint8_t pwm_duty[256] = {\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=};\n"},
      {"macro",
       "OutFile=pwm.c\n"
       "CString=#define DEFINE_TABLE(name) const uint8_t name[256] = {\n"
       "CString=#define LONG_MACRO(x) \\\n"
       "CString=    ((x) + 1)\n"
       "CString=DEFINE_TABLE(pwm)\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=};\n"},
      {"noleader",
       "OutFile=pwm.inc\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=, 255\n"},
      {"octal",
       "OutFile=pwm.c\n"
       "CString=const uint8_t pwm[0400] = {\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=};\n"},
      {"pragma",
       "OutFile=pwm.c\n"
       "CString=#pragma once\n"
       "CString=#if defined(__AVR__)\n"
       "CString=#include <avr/pgmspace.h>\n"
       "CString=#define TABLE_ATTR PROGMEM\n"
       "CString=#else\n"
       "CString=#define TABLE_ATTR\n"
       "CString=#endif\n"
       "CString=const uint8_t TABLE_ATTR pwm[TABLE_SIZE] = {\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=};\n"},
      {"entries before the table",
       "OutFile=pwm.c\n"
       "CString=const uint8_t t[258] = { 0, 1,\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=};\n"},
      {"several",
       "OutFile=pwm.c\n"
       "CString=const int other[3] = { 1, 2, 3 };\n"
       "CString=struct s { int a; char b[4]; };\n"
       "CString=void f(void) { if (other[0]) { return; } }\n"
       "CString=const uint8_t pwm[] = { // the table\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=}; /* end */\n"
       "CString=const unsigned pwm_size = sizeof pwm / sizeof pwm[0];\n"
       "CString=const char *name = \"pwm {[(\";\n"
       "CString=const char c = '}';\n"},
      {"trailernote",
       "OutFile=pwm.c\n"
       "CString=const uint8_t pwm[256] = {\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=}; // closed\n"
       "CString=#if 0\n"
       "CString=it's fine\n"
       "CString=#endif\n"},
      {"twod",
       "OutFile=pwm.c\n"
       "CString=const uint8_t pwm[1][256] = {{\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=}};\n"},
      {"utf8c",
       "OutFile=pwm.c\n"
       "CString=/* Tabelle f\xc3\xbc"
       "r die Helligkeit \xe2\x80\x93"
       " \xe2\x80\x9c"
       "PWM\xe2\x80\x9d"
       " */\n"
       "CString=const char *title = \"Gr\xc3\xb6"
       "\xc3\x9f"
       "e \xe2\x80\x93"
       " \xe2\x80\x9c"
       "x\xe2\x80\x9d"
       "\";\n"
       "CString=const uint8_t pwm[256] = { // \xe2\x80\x98"
       "duty\xe2\x80\x99"
       "\n"
       "maxZP5=100\n"
       "minZP5=0\n"
       "CString=};\n"},
  };
  for (const auto& [name, ini] : kCases) {
    const CheckResult result = Check(ini);
    // The status by itself would let a note through, since notes leave it at 0. The list of codes
    // on the next line has to be empty too.
    EXPECT_EQ(result.Status(), 0) << name;
    EXPECT_EQ(Codes(result), std::vector<std::string>{}) << name;
  }
  // An array the file leaves open for the file that includes it: a note.
  const CheckResult open =
      Check("OutFile=pwm.inc\nCString=const uint8_t pwm[256] = {\nmaxZP5=100\nminZP5=0\n");
  // The same opening with the name t.c is a "c-unbalanced" warning in kCodeCases. The ending .inc
  // makes it a note, and a note leaves the status at 0.
  EXPECT_EQ(open.Status(), 0);
  EXPECT_EQ(Codes(open), std::vector<std::string>{"c-no-trailer"});
}

TEST(Check, CorrectConfigurationsCheckClean) {
  // These are near misses of codes tested above. A Ctrl-Z after the last key line is accepted
  // while one inside a key is a "ctrl-z" finding, and a lower end of -0.9 does not wrap while
  // -1.171875 does.
  for (const char* ini : {
           "OutFile=t.c\nCString=x\nmaxZP5=100\nminZP5=0\nCString=};\n",
           "; a comment\r\nOutFile=t.c\r\nmaxZP5=256\r\nminZP5=0\r\n",
           "OutFile=t.c\nmaxZP5=255.4\nminZP5=-0.9\n",             // -0.3 gives 0: no wrap
           "OutFile=t.c\nmaxZP5=0\nminZP5=255\nCString=};\n\x1a",  // a DOS editor's last byte,
           "OutFile=t.c\r\nmaxZP5=100\r\nminZP5=0\r\n\x1a\r\n",    // or its end-of-file mark
           "; pwm table\n;maxZP5=50\n#minZP5=10\n;OutFile=old.c\n;maxZP5=<number>\nOutFile=t.c\n"
           "maxZP5=256\nminZP5=0\n",
           "OutFile=gen/t.c\nmaxZP5=25.5\nminZP5=0\n",  // its last entry rounds to the end
           "OutFile=t.c\nmaxZP5=100\nminZP5=255\n",     // a falling range
       }) {
    const CheckResult result = Check(ini);
    EXPECT_EQ(result.Status(), 0) << ini;
    // As above, element 0 is read only when the expectation fails, which is exactly when there is
    // one.
    EXPECT_TRUE(result.findings.Shown().empty())
        << ini << ": " << result.findings.Shown()[0]->message;
  }
}

TEST(Check, FindingsBeyondTheCapAreCountedNotKept) {
  // The repeated lines come after "minZP5=", so zp5's own reading of the range is settled before
  // them and the one code they raise is "near-key", 150 times.
  std::string ini = "OutFile=t.c\nmaxZP5=100\nminZP5=0\n";
  for (int i = 0; i < 150; ++i) {
    ini += "MaxZP5=1\n";
  }
  const CheckResult result = Check(ini);
  // The kept and the omitted findings must add up to the 150 lines. The "50 more" in the text
  // below also fixes the cap at 100, so changing kKeptPerCode means changing that text.
  EXPECT_EQ(result.findings.Shown().size(), FindingList::kKeptPerCode);
  EXPECT_EQ(result.findings.Omitted(Code::kNearKey), 150 - FindingList::kKeptPerCode);
  EXPECT_NE(FormatGcc("zp5.ini", result).find("zp5.ini: note: 50 more [near-key] findings"),
            std::string::npos);
}

// Runs of the same line, told in one step, report what they report told
// one by one: every finding, the counts past the kept ones, the candidates
// of a missing key, the prediction and the status. The runs stand around
// each key line, before and after "minZP5=", past a stop (lines told
// before it are passed again silently), before a last
// line without a line break, across the reader's chunk end, and up to a
// Ctrl-Z; shorter and longer than the findings kept of a code.
TEST(Check, RepeatedLinesReportAsToldOneByOne) {
  // Each entry is a whole line with its line end, so that repeating it gives a run of equal lines.
  // Some raise a finding, some are comments that change how others are reported, and some are
  // plain or empty lines that raise nothing.
  const std::vector<std::string> kRepeated = {
      "MaxZP5=1\n",
      "maxZP=1\n",
      " minZP5=3\n",
      " OutFile=o.c\n",
      "export maxZP5=100\n",
      "; a comment\n",
      "Name=value\n",
      "; zp5-check: allow near-key\n",
      "; zp5-check: allow-next-line near-key\n",
      "; zp5-check: allow no-such-code\n",
      "a\rmaxZP5=1\n",
      "MaxZP5=1\r\n",
      "m\xd0\xb0xZP5=100\n",
      "\xc2\xa0minZP5=3\n",
      "\xef\xbb\xbfmaxZP5=1\n",
      "\n",
      "\r\n",
  };
  std::vector<std::string> configurations;
  for (const std::string& line : kRepeated) {
    // Chosen to lie on both sides of the 100 findings kept for a code: with 3 repeats everything
    // is kept, with 120 some are just counted.
    for (const int times : {3, 120}) {
      std::string run;
      for (int i = 0; i < times; ++i) {
        run += line;
      }
      // The line without its CR and LF, for a file that ends in the middle of the run's pattern.
      // For a line that is only a line end, find_last_not_of gives npos, npos + 1 is 0, and the
      // result is the empty string.
      const std::string unended = line.substr(0, line.find_last_not_of("\r\n") + 1);
      configurations.push_back("OutFile=t.c\n" + run + "maxZP5=100\n" + run + "CString=x\n" + run +
                               "minZP5=0\n" + run + "CString=};\n" + run);
      configurations.push_back("OutFile=t.c\nmaxZP5=100\n" + run);  // no "minZP5="
      configurations.push_back("OutFile=t.c\nmaxZP5=2e4932\n" + run + "minZP5=0\n" + run);
      configurations.push_back("OutFile=t.c\n" + run + "maxZP5=1e308\n" + run + "minZP5=-1e308\n" +
                               run);  // the Domain stop
      configurations.push_back("OutFile=t.c\nmaxZP5=1\nminZP5=0\n" + run + unended);
    }
  }
  // More lone CRs than the check keeps: past them, a line's CR is not seen.
  std::string crs = "OutFile=t.c\nmaxZP5=100\nminZP5=0\n";
  // Each line holds ten lone CRs, so kKept / 10 + 5 lines hold at least 41 more than kKept,
  // whatever the remainder of the division.
  for (std::size_t i = 0; i < LoneCrs::kKept / 10 + 5; ++i) {
    crs += "a\r\r\r\r\r\r\r\r\r\rmaxZP5=1\n";
  }
  configurations.push_back(crs);
  // Comment lines, passed in bulk, up to a run across the chunk's end.
  std::string comments;
  // Filled to about 5000 bytes short of the buffer's size. The run added after it is at least
  // 10000 bytes long, so it begins before the chunk's end and goes on well past it.
  while (comments.size() < kStreamBufferSize - 5000) {
    comments += "; a comment line, as configurations hold them\n";
  }
  // The lengths of 9 and 10 bytes matter below: 900 is a multiple of both, so substr(0, 900) cuts
  // after a whole line, 100 lines in one case and 90 in the other. A line of another length would
  // leave a broken line next to the Ctrl-Z.
  for (const std::string line : {"MaxZP5=1\n", "MaxZP5=1\r\n"}) {
    std::string run;
    while (run.size() < 10000) {
      run += line;
    }
    configurations.push_back("OutFile=t.c\nmaxZP5=100\nminZP5=0\n" + comments + run);
    configurations.push_back("OutFile=t.c\nmaxZP5=100\nminZP5=0\n" + run.substr(0, 900) +
                             "MaxZP5=1\x1a\n" + run.substr(0, 900));
  }
  // Puts everything that may differ into one string. repeatsInBulk chooses between telling a run
  // in one step and line by line. The counts from facts are added so that a wrong number of
  // candidates for a key shows even where the wording of the findings stays the same.
  const auto report = [](const std::string& ini, bool repeatsInBulk) {
    BytesInput input("zp5.ini", ini);
    const CheckResult result = CheckConfiguration(input, "zp5.ini", repeatsInBulk);
    return FormatJson("zp5.ini", result, true) + FormatGcc("zp5.ini", result) +
           std::to_string(result.Status()) + " " + std::to_string(result.facts.lines) + " " +
           std::to_string(result.facts.outFileMeant.count) + " " +
           std::to_string(result.facts.maxMeant.count) + " " +
           std::to_string(result.facts.minMeant.count);
  };
  for (const std::string& ini : configurations) {
    // The two ways check each other, so no expected text is stored here. The message is cut to 200
    // characters because some of these configurations are longer than the stream buffer.
    EXPECT_EQ(report(ini, true), report(ini, false)) << ini.substr(0, 200);
  }
}

TEST(Check, GccFormatShowsTheLineAndACaret) {
  const CheckReport report =
      CheckConfigurationBytes("cfg/zp5.ini", "OutFile=t.c\n\tmaxZP5 = 100\nminZP5=0\n");
  // One indented line gives three findings. It is skipped as a key, so there is no maxZP5 and the
  // upper end is 0; the lower end is 0 too, which makes the range flat. The findings come in the
  // order of their lines, and each fix is a note at the same place.
  EXPECT_EQ(report.gcc,
            "cfg/zp5.ini:2:1: warning: this line is skipped: a key counts only at the very "
            "start of a line [near-key]\n"
            "    2 | \tmaxZP5 = 100\n"
            "      | ^\n"
            "cfg/zp5.ini:2:1: note: write 'maxZP5=100'\n"
            // The missing key's finding stands at the only line written like it.
            "cfg/zp5.ini:2:1: warning: no \"maxZP5=\" line before the first \"minZP5=\" line "
            "(line 3): the upper end is 0; this line, which zp5 skips, is the only one written "
            "like it [no-maxzp5]\n"
            "    2 | \tmaxZP5 = 100\n"
            "      | ^\n"
            "cfg/zp5.ini:2:1: note: write 'maxZP5=100' here\n"
            "cfg/zp5.ini:3:8: warning: both ends are 0: every entry of the table is the same "
            "[flat-range]\n"
            "    3 | minZP5=0\n"
            "      |        ^\n");
  EXPECT_EQ(report.status, 1);
  // The caret keeps a tab where the line has one.
  const CheckReport trailing =
      CheckConfigurationBytes("zp5.ini", "OutFile=t.c\nmaxZP5=\t1,5\nminZP5=0\n");
  // The comma is at column 10: seven bytes of key, the tab and the 1 stand before it. The caret
  // line repeats that as seven blanks, the tab itself and one blank, so the caret lines up
  // whatever width the terminal gives a tab.
  EXPECT_NE(trailing.gcc.find("    2 | maxZP5=\t1,5\n      |        \t ^\n"), std::string::npos)
      << trailing.gcc;
  // About the whole file: line 1, so that an editor can jump to it.
  const CheckReport whole = CheckConfigurationBytes("zp5.ini", "maxZP5=100\nminZP5=0\n");
  // Compares the first output line alone, since what follows it is not the point here.
  EXPECT_EQ(whole.gcc.substr(0, whole.gcc.find('\n')),
            "zp5.ini:1:1: error: no \"OutFile=\" line: zp5 writes nothing and ends with status 1 "
            "[no-outfile]");
  EXPECT_NE(whole.json.find("\"code\": \"no-outfile\", \"severity\": \"error\", \"line\": 1, "
                            "\"column\": 1"),
            std::string::npos)
      << whole.json;
}

TEST(Check, ExplanationTellsThePrediction) {
  const char* const pwmDuty =
      "OutFile=pwm_duty.c\nCString=a\nCString=b\nCString=\nCString=c\nmaxZP5=100\nminZP5=0\n"
      "CString=};\n";
  // The step is 100 / 256 = 0.390625 and the last of the 256 rows is 255 steps up, at 99.609375,
  // which rounds to entry 100. The empty "CString=" counts as a line, hence 4 lines before the
  // table.
  EXPECT_EQ(CheckConfigurationBytes("zp5.ini", pwmDuty).explain,
            "writes pwm_duty.c: 4 lines before the table, 256 rows for 0 to 99.609375 in steps "
            "of 0.390625, entries 0 to 100, 1 line after; exit status 0\n");
  // With a step of 300 / 256 = 1.171875, address 218 has 255.46875 and still gives 255. Address
  // 219 has 256.640625, the first value that goes past the largest entry.
  EXPECT_EQ(CheckConfigurationBytes("zp5.ini", "OutFile=t.c\nmaxZP5=300\nminZP5=0\n").explain,
            "writes t.c: 0 lines before the table, 256 rows for 0 to 298.828125 in steps of "
            "1.171875, entries 0 to 255, wrapping at address 219, 0 lines after; exit status 0\n");
  // With no "minZP5=" line the leader lines are still written before the stop, so the output holds
  // 1 line although the status is 3. The quoted message is compared byte for byte, its spelling
  // included.
  EXPECT_EQ(CheckConfigurationBytes("zp5.ini", "OutFile=t.c\nCString=x\n").explain,
            "writes t.c: 1 line (the leader lines alone), then stops; exit status 3, printing "
            "\"Check papametrs K and maxAmpl.\"\n");
  // This configuration lacks its numbers as well, but the output cannot be created, and that stop
  // comes first: status 2 and its message are foretold, not status 3.
  EXPECT_EQ(CheckConfigurationBytes("zp5.ini", "OutFile=zp5.ini\n").explain,
            "writes nothing: the output \"zp5.ini\" cannot be created; exit status 2, printing "
            "\"Cannot open output file.\"\n");
}

TEST(Check, JsonEscapesEveryByte) {
  EXPECT_EQ(JsonString("a\"b\\c\n\r\t\x01\x7f"), "\"a\\\"b\\\\c\\n\\r\\t\\u0001\\u007f\"");
  // Bytes that are no UTF-8 become code points; valid UTF-8 stays.
  EXPECT_EQ(JsonString("\xff\xd0\x9d\xc0\x80"), "\"\\u00ff\xd0\x9d\\u00c0\\u0080\"");
  const CheckReport report = CheckConfigurationBytes("a\"b.ini", "OutFile=\xfft.c\n");
  // 40 is the exact length of the expected beginning, the escaped quote counted as two characters.
  // When the beginning changes, both have to change.
  EXPECT_EQ(report.json.substr(0, 40), "{\"formatVersion\": 2, \"file\": \"a\\\"b.ini\",");
  EXPECT_NE(report.json.find("\"output\": \"\\u00fft.c\", \"outputBytes\": \"ff742e63\""),
            std::string::npos)
      << report.json;
  // A folder named with the byte 0xE9 and one named U+00E9 give two
  // documents: the bytes go beside the text.
  const CheckReport latin = CheckConfigurationBytes("\xe9/zp5.ini", "OutFile=t.c\n");
  const CheckReport utf8 = CheckConfigurationBytes("\xc3\xa9/zp5.ini", "OutFile=t.c\n");
  EXPECT_NE(latin.json, utf8.json);
  EXPECT_NE(latin.json.find("\"file\": \"\\u00e9/zp5.ini\", \"fileBytes\": \"e92f7a70352e696e69\""),
            std::string::npos)
      << latin.json;
  // A name that is valid UTF-8 is carried whole by its text, so the field with the bytes is left
  // out.
  EXPECT_EQ(utf8.json.find("fileBytes"), std::string::npos);
}

TEST(Check, SvgIsThePlotOfThePredictedRows) {
  const CheckReport report =
      CheckConfigurationBytes("zp5.ini", "OutFile=offset.c\nmaxZP5=-64\nminZP5=64\n");
  EXPECT_EQ(report.svg.substr(0, 4), "<svg");
  EXPECT_NE(report.svg.find(">offset.c</text>"), std::string::npos);
  // The step is (-64 - 64) / 256 = -0.5. Address 128 has 0, address 129 has -0.5, which still
  // gives entry 0, and address 130 has -1, the first value that wraps. The dashes are looked for
  // as the sign of that mark in the drawing.
  EXPECT_NE(report.svg.find("stroke-dasharray"), std::string::npos);  // the wrap at 130
}

// The certain fixes as a program applies them: for every code that has one,
// the fixed file no longer shows that finding, and zp5 writes from it what
// it writes from the configuration meant.
struct FixCase {
  const char* code;
  std::string_view ini;
  // Compared by the output zp5 writes from it, not as text. It may therefore differ from the
  // repaired file in line ends or in how a number is written: "1,5e2" is repaired to 1.5e2, while
  // the row says 150.
  std::string_view meant;
};

// `ascii` as UTF-16, little- or big-endian, with a byte order mark or not.
std::string Utf16(std::string_view ascii, bool bigEndian, bool bom) {
  // Valid for ASCII input only: each character becomes itself plus a zero byte, which comes first
  // in big-endian order. The braces build a string from two characters, so the zero byte is kept
  // and does not end it.
  std::string bytes = bom ? (bigEndian ? "\xfe\xff" : "\xff\xfe") : "";
  for (const char c : ascii) {
    bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return bytes;
}
// Strings with static lifetime because kFixCases holds views of them, and defined above it because
// variables of one source file are initialized in the order they are written. The little-endian
// text has no byte order mark, so it must be recognized by its zero bytes alone.
const std::string kUtf16Le = Utf16("OutFile=t.c\r\nmaxZP5=100\r\nminZP5=0\r\n", false, false);
const std::string kUtf16Be = Utf16("OutFile=t.c\nmaxZP5=100\nminZP5=0\n", true, true);

// Every code whose finding carries edits needs a row here; EveryCodeWithEditsHasAFixCase checks
// that against the configurations of kCodeCases. Several rows use CR LF so that an edit's offset
// and length are tried with CRs in the file.
const FixCase kFixCases[] = {
    {"outfile-punctuation", "OutFile== pwm.c\nmaxZP5=100\nminZP5=0\n",
     "OutFile=pwm.c\nmaxZP5=100\nminZP5=0\n"},
    {"number-missing", "OutFile=t.c\nmaxZP5=100\nminZP5=> -.5\n",
     "OutFile=t.c\nmaxZP5=100\nminZP5= -.5\n"},
    {"outfile-punctuation", "OutFile=\"pwm.c\";\nmaxZP5=100\nminZP5=0\n",
     "OutFile=pwm.c\nmaxZP5=100\nminZP5=0\n"},
    {"outfile-lookalike",
     "OutFile=gen\xe2\x88\x95pwm\xef\xbc\x8e"
     "c\r\nmaxZP5=100\nminZP5=0\n",
     "OutFile=gen/pwm.c\nmaxZP5=100\nminZP5=0\n"},
    {"outfile-quoted", "OutFile=\xe2\x80\x9cpwm.c\xe2\x80\x9d,\nmaxZP5=100\nminZP5=0\n",
     "OutFile=pwm.c\nmaxZP5=100\nminZP5=0\n"},
    {"c-unbalanced",
     "OutFile=t.c\r\nCString=int t[256] = {\r\nmaxZP5=100\r\nminZP5=0\r\nCString=}};\r\n",
     "OutFile=t.c\nCString=int t[256] = {\nmaxZP5=100\nminZP5=0\nCString=};\n"},
    {"c-array-size",
     "OutFile=t.c\nCString=uint8_t t[0377u] = {\nmaxZP5=100\nminZP5=0\nCString=};\n",
     "OutFile=t.c\nCString=uint8_t t[256] = {\nmaxZP5=100\nminZP5=0\nCString=};\n"},
    {"c-no-brace", "OutFile=t.c\nCString=uint8_t t[] =\nmaxZP5=100\nminZP5=0\nCString=};\n",
     "OutFile=t.c\nCString=uint8_t t[] = {\nmaxZP5=100\nminZP5=0\nCString=};\n"},
    {"c-no-semicolon", "OutFile=t.c\nCString=uint8_t t[] = {\nmaxZP5=100\nminZP5=0\nCString=}\r\n",
     "OutFile=t.c\nCString=uint8_t t[] = {\nmaxZP5=100\nminZP5=0\nCString=};\n"},
    {"c-typographic",
     "OutFile=t.c\nCString=#include \xe2\x80\x9cpwm.h\xe2\x80\x9d // \xe2\x80\x9cok\xe2\x80\x9d\n"
     "CString=uint8_t t[] = {\nmaxZP5=100\nminZP5=0\nCString=};\n",
     "OutFile=t.c\nCString=#include \"pwm.h\" // \xe2\x80\x9cok\xe2\x80\x9d\n"
     "CString=uint8_t t[] = {\nmaxZP5=100\nminZP5=0\nCString=};\n"},
    {"utf16", kUtf16Le, "OutFile=t.c\r\nmaxZP5=100\r\nminZP5=0\r\n"},
    {"utf16", kUtf16Be, "OutFile=t.c\nmaxZP5=100\nminZP5=0\n"},
    {"near-key", "OutFile=t.c\r\nmaxZP5 = 100\r\nminZP5=0\r\n",
     "OutFile=t.c\r\nmaxZP5=100\r\nminZP5=0\r\n"},
    {"near-key", "OutFile=t.c\n\"maxZP5\": 100,\nminZP5=0\n",
     "OutFile=t.c\nmaxZP5=100\nminZP5=0\n"},
    {"near-key", "OutFile=t.c\nmaxZP5\t-5\nminZP5=5\n", "OutFile=t.c\nmaxZP5=-5\nminZP5=5\n"},
    {"bom", "\xef\xbb\xbfOutFile=t.c\nmaxZP5=100\nminZP5=0\n",
     "OutFile=t.c\nmaxZP5=100\nminZP5=0\n"},
    {"bom-inside", "OutFile=t.c\nmaxZP5=100\n\xef\xbb\xbfminZP5=0\n",
     "OutFile=t.c\nmaxZP5=100\nminZP5=0\n"},
    {"cr-line-end", "OutFile=t.c\rCString=a\rmaxZP5=100\rminZP5=0\r",
     "OutFile=t.c\nCString=a\nmaxZP5=100\nminZP5=0\n"},
    {"invisible-char", "OutFile=t.c\n\xc2\xa0maxZP5=100\nminZP5=0\n",
     "OutFile=t.c\nmaxZP5=100\nminZP5=0\n"},
    {"invisible-char",
     "OutFile=t.c\nmaxZP5=1\xe2\x80\x8b"
     "00\nminZP5=0\n",
     "OutFile=t.c\nmaxZP5=100\nminZP5=0\n"},
    {"lookalike-char", "OutFile=t.c\r\nm\xd0\xb0xZP5=100\r\nminZP5=0\r\n",
     "OutFile=t.c\nmaxZP5=100\nminZP5=0\n"},
    {"lookalike-char",
     "OutFile=t.c\nmaxZP5=100\nminZP5=\xe2\x88\x92"
     "5\n",
     "OutFile=t.c\nmaxZP5=100\nminZP5=-5\n"},
    {"lookalike-char", "OutFile=t.c\nmaxZP5=\xef\xbc\x92\xef\xbc\x90\xef\xbc\x90\nminZP5=0\n",
     "OutFile=t.c\nmaxZP5=200\nminZP5=0\n"},
    {"outfile-space", "OutFile=t.c \nmaxZP5=100\nminZP5=0\n",
     "OutFile=t.c\nmaxZP5=100\nminZP5=0\n"},
    {"outfile-quoted", "OutFile=\"t.c\"\nmaxZP5=100\nminZP5=0\n",
     "OutFile=t.c\nmaxZP5=100\nminZP5=0\n"},
    {"outfile-comment", "OutFile=t.c ; generated\r\nmaxZP5=100\r\nminZP5=0\r\n",
     "OutFile=t.c\nmaxZP5=100\nminZP5=0\n"},
#ifndef _WIN32  // there '\' names a folder: no finding, no fix
    {"outfile-windows-path", "OutFile=gen\\t.c\nmaxZP5=100\nminZP5=0\n",
     "OutFile=gen/t.c\nmaxZP5=100\nminZP5=0\n"},
#endif
    {"number-trailing", "OutFile=t.c\nmaxZP5=2,5\nminZP5=0\n",
     "OutFile=t.c\nmaxZP5=2.5\nminZP5=0\n"},
    // A CR that zp5 drops inside the line: the edit's bytes move past it.
    {"number-trailing", "OutFile=t.c\nmax\rZP5=2\r,5\r\nminZP5=0\n",
     "OutFile=t.c\nmaxZP5=2.5\nminZP5=0\n"},
    {"number-trailing", "OutFile=t.c\nmaxZP5=1,5e2\nminZP5=0\n",
     "OutFile=t.c\nmaxZP5=150\nminZP5=0\n"},
    {"number-trailing", "OutFile=t.c\nmaxZP5=100\nminZP5=-0x1F\n",
     "OutFile=t.c\nmaxZP5=100\nminZP5=-31\n"},
    {"no-final-line-break", "OutFile=t.c\nmaxZP5=100\nminZP5=0\nCString=};",
     "OutFile=t.c\nmaxZP5=100\nminZP5=0\nCString=};\n"},
    {"ctrl-z", "OutFile=t.c\r\nmaxZP5=100\r\nmin\x1aZP5=0\r\n",
     "OutFile=t.c\nmaxZP5=100\nminZP5=0\n"},
};

// A missing key's finding points at the one line written like it.
TEST(Check, MissingKeyPointsAtTheOnlyLineWrittenLikeIt) {
  const CheckResult min = Check("OutFile=t.c\nmaxZP5=100\nminPZ5=0\n");
  const Finding* missing = FindCode(min, "no-minzp5");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->line, 3u);
  // The finding takes over the repair of the mistyped line and adds "here", where the general form
  // would ask for a new line. Following both findings thus gives one key line and not two.
  EXPECT_EQ(missing->fix, "write 'minZP5=0' here");
  const CheckResult name = Check("Out File=t.c\nmaxZP5=100\nminZP5=0\n");
  ASSERT_NE(FindCode(name, "no-outfile"), nullptr);
  EXPECT_EQ(FindCode(name, "no-outfile")->line, 1u);
  EXPECT_EQ(FindCode(name, "no-outfile")->column, 1u);
  EXPECT_NE(FindCode(name, "no-outfile")->message.find("the only one"), std::string::npos);
  // Two candidates: the finding stays at the first line, as before.
  const CheckResult two = Check("; x\nOutFile=t.c\nmaxZP5=100\n minZP5=0\nminzp5=0\n");
  // " minZP5=0" and "minzp5=0" are equally good candidates. Choosing one could set the wrong lower
  // end, so the place and the fix are the general ones.
  ASSERT_NE(FindCode(two, "no-minzp5"), nullptr);
  EXPECT_EQ(FindCode(two, "no-minzp5")->line, 1u);
  EXPECT_EQ(FindCode(two, "no-minzp5")->fix,
            "add a line 'minZP5=NUMBER' after the \"maxZP5=\" line");
}

TEST(Fixes, RemoveTheirFindingAndGiveTheTableMeant) {
  for (const FixCase& c : kFixCases) {
    // The same bytes go to the check and to ApplyEdits. The edits' offsets count bytes of this
    // very text and would miss their place in any changed copy.
    const std::string ini(c.ini);
    const CheckResult result = Check(ini);
    const Finding* finding = FindCode(result, c.code);
    ASSERT_NE(finding, nullptr) << c.code << ": " << testing::PrintToString(Codes(result));
    ASSERT_FALSE(finding->edits.empty()) << c.code << ": " << ini;
    // Applies the edits of this one finding, not a plan for all of them, so each code's repair is
    // judged by itself. Other findings may remain afterwards.
    const std::string fixed = ApplyEdits(ini, finding->edits);
    EXPECT_EQ(FindCode(Check(fixed), c.code), nullptr) << c.code << ": " << fixed;
    // That the finding is gone does not prove the repair right, since deleting the line would do
    // that too. So both texts are run, and the status, the output's name and its bytes are
    // compared.
    const MemoryRun got = RunInMemory(fixed);
    const MemoryRun want = RunInMemory(c.meant);
    EXPECT_EQ(got.status, want.status) << fixed;
    EXPECT_EQ(got.files.outName, want.files.outName) << fixed;
    EXPECT_EQ(got.files.out, want.files.out) << fixed;
  }
}

// Every certain fix applied once, as --fix applies them: the file it gives
// holds no finding that still has a certain fix.
void ExpectFixedInOnePass(const std::string& ini) {
  // Checks, plans, applies and checks again. It fails when a repair brings to light another
  // mistake that could be repaired, or when a finding that the plan left out because of a clash is
  // still there. Configurations with no edits pass at once.
  const CheckResult result = Check(ini);
  const FixPlan plan = PlanFixes(result.findings.Shown());
  if (plan.edits.empty()) {
    return;
  }
  const std::string fixed = ApplyEdits(ini, plan.edits);
  const CheckResult after = Check(fixed);
  // Findings without edits may stay, since they need a person's decision. What may not stay is one
  // that a second pass would repair.
  for (const Finding* finding : after.findings.Shown()) {
    EXPECT_TRUE(finding->edits.empty())
        << GetCodeName(finding->code) << " left at line " << finding->line << "\n"
        << testing::PrintToString(ini) << "\n--- fixed:\n"
        << testing::PrintToString(fixed);
  }
}

TEST(Fixes, EveryCertainFixIsRightInOnePass) {
  for (const CodeCase& c : kCodeCases) {
    ExpectFixedInOnePass(std::string(c.ini));
  }
  for (const FixCase& c : kFixCases) {
    ExpectFixedInOnePass(std::string(c.ini));
  }
  // Several mistakes at once, whose repairs must fit together. The second text has a wrong size
  // and no '{' on the same line, and no ';' at the end; a plan that mended the size alone would
  // leave the brace for another pass.
  for (const char* ini : {
           "OutFile = pwm.c\nmaxZP5 = 100\nminZP5 = 0\nCString = };\n",
           "OutFile=t.c\nCString=uint8_t t[255] =\nmaxZP5=100\nminZP5=0\nCString=}\n",
           "OutFile=t.c\nCString=uint8_t t[256] = {\nmaxZP5=100\nminZP5=0\nCString=}},\n",
       }) {
    ExpectFixedInOnePass(ini);
  }
  // Seeded configurations, some of their lines written as other tools write
  // keys (a bounded number here; the report ran all of them).
  repro::Choices rng(repro::kSeed);
  for (int i = 0; i < 400; ++i) {
    std::string ini = repro::MakeConfiguration(rng).text;
    ExpectFixedInOnePass(ini);
  }
}

// Every code whose finding carries edits in the table of codes has a case above.
TEST(Fixes, EveryCodeWithEditsHasAFixCase) {
  for (const CodeCase& c : kCodeCases) {
    const CheckResult result = Check(c.ini);
    // Looks at every finding shown, not just at the row's own code, since a configuration may
    // raise another one that carries edits.
    for (const Finding* finding : result.findings.Shown()) {
      if (finding->edits.empty()) {
        continue;
      }
      bool covered = false;
      for (const FixCase& f : kFixCases) {
        covered = covered || GetCodeName(finding->code) == f.code;
      }
      EXPECT_TRUE(covered) << GetCodeName(finding->code);
    }
  }
}

TEST(Fixes, EditsCountEveryByteOfTheFile) {
  // A BOM and CR LF before the line: the edit's offset counts them.
  const CheckResult result =
      Check("\xef\xbb\xbf; pwm\r\nOutFile=t.c\r\nmaxZP5 = 100\r\nminZP5=0\r\n");
  const Finding* near = FindCode(result, "near-key");
  ASSERT_NE(near, nullptr);
  ASSERT_EQ(near->edits.size(), 1u);
  // The three numbers are the byte order mark, "; pwm\r\n" and "OutFile=t.c\r\n", 23 bytes in all.
  // The edit starts there and covers the 12 bytes of "maxZP5 = 100", two fewer than the line, so
  // the file keeps its own style of line end.
  EXPECT_EQ(near->edits[0].offset, 3u + 7u + 13u);
  EXPECT_EQ(near->edits[0].length, 12u);  // the line's bytes; its CR LF stays
  EXPECT_EQ(near->edits[0].text, "maxZP5=100");
  EXPECT_EQ(near->lineOffset, 23u);
  EXPECT_EQ(near->lineLength, 14u);  // CR LF counted
  // Far into a file, past many chunks of CR LF lines passed over in bulk,
  // and a CR alone there.
  std::string big;
  // Enough lines to carry the offsets and line numbers far beyond the start of the file, where an
  // error of one byte per line or per chunk would add up and show.
  for (int i = 0; i < 20000; ++i) {
    big += "CString=/* row */\r\n";
  }
  const CheckResult far =
      Check("OutFile=t.c\r\n" + big + "MaxZP5=1\r\nminZP5=0\r\nCString=a\rCString=b\r\n");
  const Finding* farNear = FindCode(far, "near-key");
  ASSERT_NE(farNear, nullptr);
  ASSERT_EQ(farNear->edits.size(), 1u);
  EXPECT_EQ(farNear->edits[0].offset, 13u + big.size());
  EXPECT_EQ(farNear->line, 20002u);
  const Finding* farCr = FindCode(far, "cr-line-end");
  ASSERT_NE(farCr, nullptr);
  EXPECT_EQ(farCr->line, 20004u);
  EXPECT_EQ(farCr->column, 10u);
  ASSERT_EQ(farCr->edits.size(), 1u);
  // After the rows come "MaxZP5=1\r\n" and "minZP5=0\r\n" with 10 bytes each. The last 10 are
  // "CString=a" and its CR, so the edit begins right behind the CR, while the column reported
  // above is that of the CR itself.
  EXPECT_EQ(farCr->edits[0].offset, 13u + big.size() + 10 + 10 + 10);
  // A line longer than the bytes kept has its prose fix, and no edit.
  const CheckResult longLine =
      Check("OutFile=t.c\nmaxZP5 = 100 " + std::string(2000, 'x') + "\nminZP5=0\n");
  ASSERT_NE(FindCode(longLine, "near-key"), nullptr);
  // An edit made from the kept bytes alone would put a shortened line in place of the whole one
  // and lose its tail.
  EXPECT_TRUE(FindCode(longLine, "near-key")->edits.empty());
}

TEST(Fixes, PlanTakesEachFindingsEditsWholeOrNotAtAll) {
  Finding a;
  a.edits = {{0, 4, "x"}};
  Finding same = a;  // another finding with the same fix: applied once
  Finding clash;
  clash.edits = {{2, 1, "y"}, {9, 0, "z"}};
  Finding apart;
  apart.edits = {{6, 1, "w"}};
  // clash is passed first and is still the one left out, so the place in this list does not
  // decide. same counts among the 3 applied findings although its edit, equal to that of a,
  // changes the text once.
  const FixPlan plan = PlanFixes({&clash, &a, &same, &apart});
  EXPECT_EQ(plan.applied.size(), 3u);
  ASSERT_EQ(plan.skipped.size(), 1u);
  EXPECT_EQ(plan.skipped[0], &clash);
  // Bytes 0 to 3 become "x" and byte 6 becomes "w". There is no "z" before the 9: that edit of
  // clash overlaps nothing, but it falls together with the one that does, because half a repair
  // could be worse than none.
  EXPECT_EQ(ApplyEdits("0123456789", plan.edits), "x45w789");
}

TEST(Fixes, UnifiedDiffHasContextAndMarksAMissingLineBreak) {
  const std::string before = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk";
  // Line 2 changed, line 11 (no line break) given one.
  const std::vector<Edit> edits = {{2, 1, "B"}, {21, 0, "\n"}};
  EXPECT_EQ(UnifiedDiff("./cfg/zp5.ini", before, edits),
            "--- a/cfg/zp5.ini\n+++ b/cfg/zp5.ini\n"
            "@@ -1,5 +1,5 @@\n a\n-b\n+B\n c\n d\n e\n"
            "@@ -8,4 +8,4 @@\n h\n i\n j\n-k\n\\ No newline at end of file\n+k\n");
  // No edits give no text at all, not even the two header lines, so the output can be tested for
  // being empty.
  EXPECT_EQ(UnifiedDiff("zp5.ini", before, {}), "");
}

// The header names as git writes them, so that git apply and patch -p1 read
// each back whole.
TEST(Fixes, DiffHeaderNamesAreQuotedAsGitQuotesThem) {
  // Two rules act independently. A space adds a tab after the name but no quotes. A control byte,
  // a quote, a backslash or a byte beyond ASCII puts the name in quotes, with C's short escapes
  // where they exist and three octal digits otherwise, such as \033 for 1B. The last row needs
  // both, and its tab stands after the closing quote.
  const struct {
    std::string_view path;
    std::string_view name;
  } kNames[] = {
      {"cfg/zp5.ini", "a/cfg/zp5.ini"},
      {"my cfg/zp5.ini", "a/my cfg/zp5.ini\t"},  // the tab ends a name with spaces
      {"trail /zp5.ini", "a/trail /zp5.ini\t"},
      {"x\n+pwned/zp5.ini", "\"a/x\\n+pwned/zp5.ini\""},
      {"t\tr\r\a\b\v\f/zp5.ini", "\"a/t\\tr\\r\\a\\b\\v\\f/zp5.ini\""},
      {"q\"b\\/zp5.ini", "\"a/q\\\"b\\\\/zp5.ini\""},
      {"\x1b]0;\x7f/zp5.ini", "\"a/\\033]0;\\177/zp5.ini\""},
      {"\xc3\xa4 \xff/zp5.ini", "\"a/\\303\\244 \\377/zp5.ini\"\t"},  // UTF-8 or not
  };
  for (const auto& n : kNames) {
    // The prefix is passed separately because it has to stand inside the quotes when the name
    // needs them.
    EXPECT_EQ(DiffHeaderName("a/", n.path), n.name) << n.path;
  }
}

// One rule for what reaches a terminal, the same in zp5's wait message and
// in zp5-check's forms: C0 controls, DEL, C1 controls and bytes that are no
// UTF-8 escaped, all else as it stands. The diff's headers quote the same
// names as git does, with no such byte left.
TEST(Formats, OneEscapingRuleForWhatReachesATerminal) {
  const struct {
    std::string_view name;
    std::string_view shown;
  } kNames[] = {
      {"t\x1b]0;pwned\x07.c", "t\\x1b]0;pwned\\x07.c"},  // an OSC sequence
      {"t\t\n\r\x7f.c", "t\\x09\\x0a\\x0d\\x7f.c"},
      {"t\xc2\x9b"
       "2J.c",
       "t\\u009b2J.c"},  // CSI as UTF-8
      {"t\x9b"
       "2J.c",
       "t\\x9b2J.c"},  // the raw 8-bit CSI
      {"t\xff\xfe\xe2\x82.c", "t\\xff\\xfe\\xe2\\x82.c"},
      {"\xed\xa0\x80\xc0\xaf", "\\xed\\xa0\\x80\\xc0\\xaf"},  // a surrogate, an overlong '/'
      {"t\xc3\xa4\xc2\xa0\xe2\x80\x8b\\.c", "t\xc3\xa4\xc2\xa0\xe2\x80\x8b\\.c"},  // valid UTF-8
  };
  // One result serves all rows, since only the file name handed to the formatters changes.
  const CheckResult result = Check("OutFile=t.c\nmaxZP5 = 100\nminZP5=0\n");
  for (const auto& n : kNames) {
    EXPECT_EQ(TerminalText(n.name), n.shown);
    // New for every name, so that stderrText holds this one message and can be compared whole.
    zp5::MemoryFiles files;
    zp5::MemoryHost host(files);
    zp5::PutWaitingForOutput(host, n.name);
    EXPECT_EQ(files.stderrText,
              zp5::WithHostLineEnds("Waiting for another program to finish writing " +
                                    std::string(n.shown) + ".\n"));
    // One character more than the name is taken, so the ':' must follow directly and an escape
    // that is too long or too short is noticed.
    EXPECT_EQ(FormatBrief(n.name, result).substr(0, n.shown.size() + 1),
              std::string(n.shown) + ":");
    EXPECT_EQ(FormatGcc(n.name, result).substr(0, n.shown.size() + 1), std::string(n.shown) + ":");
    const std::string diff = UnifiedDiff(n.name, "maxZP5 = 100\n", {{0, 12, "maxZP5=100"}});
    // Cuts the diff off before its first hunk, because the rule tested here concerns the header
    // names. The tab is allowed below since DiffHeaderName ends a name that has spaces with one.
    const std::string headers = diff.substr(0, diff.find("\n@@"));
    EXPECT_TRUE(std::all_of(headers.begin(), headers.end(), [](char c) {
      return c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7f);
    })) << headers;
  }
  // The echoed line shows each escaped piece as one '?', and the caret
  // stays under its column.
  const std::string gcc =
      FormatGcc("zp5.ini", Check("OutFile=t\x9b\xc2\x9b\xc3\xa4.c \nmaxZP5=100\nminZP5=0\n"));
  // The column reported is 17 because it counts bytes. On the echoed line the raw 9B and the pair
  // C2 9B become one '?' each, and the two-byte letter is one character, so 14 characters stand
  // before the blank and the caret is set at the 15th.
  const std::string echo = "    1 | OutFile=t??\xc3\xa4.c \n      |               ^\n";
  EXPECT_NE(gcc.find("zp5.ini:1:17: warning: the output name ends with white space"),
            std::string::npos)
      << gcc;
  EXPECT_NE(gcc.find(echo), std::string::npos) << gcc;
}

TEST(Formats, BriefIsOneLinePerFindingAndTerminalTextIsEscaped) {
  const CheckResult result = Check("OutFile=t\x1b[2J.c \nmaxZP5=100\nminZP5=0\nMaxZP5 = 1\n");
  // Columns count the bytes of the file: the control byte is the 10th and the blank after ".c" the
  // 16th, although the fix shows that byte as the four characters \x1b. A finding with no fix ends
  // after its code.
  EXPECT_EQ(FormatBrief("zp5.ini", result),
            "zp5.ini:1:10: warning: the output name holds a control byte, which few tools take in "
            "a file name [outfile-strange-char]\n"
            "zp5.ini:1:16: warning: the output name ends with white space, which is part of the "
            "file's name [outfile-space] (fix: write 'OutFile=t\\x1b[2J.c')\n"
            "zp5.ini:4:1: warning: this line is skipped: white space before '=' hides the key "
            "\"maxZP5=\" [near-key] (fix: write 'maxZP5=1')\n");
  // The literal is split because a hexadecimal escape takes in every hex digit that follows:
  // without the break, the letters b and c would become part of the escapes before them.
  EXPECT_EQ(TerminalText("a\x07"
                         "b\xc2\x9b"
                         "c\xc3\xa4\t"),
            "a\\x07b\\u009bc\xc3\xa4\\x09");
  // In plain form the output holds no escape byte at all, even though the echoed line has one.
  // With the third argument set, the formatter adds its own colour codes, and those are the ones
  // looked for next.
  EXPECT_EQ(FormatGcc("zp5.ini", result).find('\x1b'), std::string::npos);
  EXPECT_NE(FormatGcc("zp5.ini", result, true).find("\x1b[1;35mwarning:\x1b[0m"),
            std::string::npos);
}

TEST(Formats, SarifHasTheRulesRegionsAndFixes) {
  const CheckResult result = Check("OutFile=t.c\nm\xd0\xb0xZP5 = 100\nminZP5=0\n");
  const std::string sarif = FormatSarif({"my cfg/zp5.ini"}, {&result}, "1.2.3");
  EXPECT_NE(sarif.find("\"version\": \"2.1.0\""), std::string::npos);
  EXPECT_NE(sarif.find("{\"id\": \"wrap\", \"shortDescription\": {\"text\": \"entries wrap modulo "
                       "256\"}, \"defaultConfiguration\": {\"level\": \"warning\"}}"),
            std::string::npos);
  // Columns in code points: the Cyrillic letter's two bytes count one.
  EXPECT_NE(sarif.find("\"uri\": \"my%20cfg/zp5.ini\"}, \"region\": {\"startLine\": 2, "
                       "\"startColumn\": 2}"),
            std::string::npos)
      << sarif;
  // The region counts bytes where the place above counts characters: 12 for "OutFile=t.c\n", then
  // 13, because the Cyrillic letter takes two. One replacement mends both the letter and the
  // blanks around '='.
  EXPECT_NE(sarif.find("\"replacements\": [{\"deletedRegion\": {\"byteOffset\": 12, "
                       "\"byteLength\": 13}, \"insertedContent\": {\"text\": \"maxZP5=100\"}}]"),
            std::string::npos)
      << sarif;
  // An edit's text that is no UTF-8 goes as its bytes, in base64; a name's
  // bytes are %-escaped in its URI, every one kept.
  const CheckResult latin = Check("OutFile=t\xe9.c \nmaxZP5=100\nminZP5=0\n");
  const std::string bytes = FormatSarif({"\xe9/zp5.ini"}, {&latin}, "1.2.3");
  // The four bytes are those of the name without its final blank: t, E9, the dot and c. Written as
  // JSON text the E9 would become a different character, and applying the fix would give another
  // file name.
  EXPECT_NE(bytes.find("\"insertedContent\": {\"binary\": \"dOkuYw==\"}"), std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find("\"uri\": \"%E9/zp5.ini\""), std::string::npos);
  // Goes through all codes, since the two results above raise just a few of them; a code added
  // without a summary is caught here.
  for (std::size_t i = 0; i < kCodeCount; ++i) {
    EXPECT_FALSE(GetCodeSummary(static_cast<Code>(i)).empty()) << i;
  }
}

}  // namespace
}  // namespace zp5::check
