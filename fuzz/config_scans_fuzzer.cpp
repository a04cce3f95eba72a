// Fuzz target for whole runs: the input is the bytes of zp5.ini, the run
// goes through the three scans over memory, and its results are checked
// against a plain model of the configuration. What must hold for any input:
//  - the status is 0 to 3 and comes with exactly its documented message;
//  - nothing is printed on standard output (the configuration exists);
//  - the output file is created only under the first "OutFile=" name, and
//    holds only copied "CString=" values, the header comment and well-formed
//    rows, in that order, and exactly as much of them as the status says;
//  - reading the configuration in pieces of any size changes nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos_lines.h"
#include "dos_text.h"
#include "expected_messages.h"
#include "invariant.h"
#include "memory_host.h"

namespace {

using zp5::fuzz::Expect;
using zp5::fuzz::Fail;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Each '\n' as the host's line end, as the output stream writes it.
std::string HostLines(std::string_view text) { return zp5::WithHostLineEnds(text); }

// What the model predicts from the lines alone.
struct Model {
  std::optional<std::string> outName;   // value of the first "OutFile=" line
  std::string leader;                   // "CString=" values before the first "minZP5="
  std::vector<std::string> stopPoints;  // the leader as it stands at each number line
  bool minFound = false;
  std::string trailer;  // "CString=" values after it
};

Model MakeModel(const std::vector<std::string>& lines) {
  Model model;
  const auto outFile = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return StartsWith(line, "OutFile=");
  });
  if (outFile != lines.end()) {
    std::string name = outFile->substr(8);
    if (!name.empty() && name.back() == '\n') {
      name.pop_back();
    }
    model.outName = name;
  }
  for (const std::string& line : lines) {
    if (StartsWith(line, "CString=")) {
      (model.minFound ? model.trailer : model.leader) += line.substr(8);
    } else if (!model.minFound && (StartsWith(line, "maxZP5=") || StartsWith(line, "minZP5="))) {
      model.stopPoints.push_back(model.leader);
      model.minFound = StartsWith(line, "minZP5=");
    }
  }
  return model;
}

bool NamesTheConfiguration(std::string_view name) {
  while (StartsWith(name, "./")) {
    name.remove_prefix(2);
  }
  return name == "zp5.ini";
}

// Reads past a general-format number text: "-1.5e+10", "0.3333333333",
// "+INF", "-NAN". At most ten significant digits, no trailing zeros after a
// point, an exponent of two digits or more.
bool SkipNumberText(std::string_view& text) {
  constexpr std::array<std::string_view, 4> kSpecials = {"+INF", "-INF", "+NAN", "-NAN"};
  const auto* special = std::find_if(kSpecials.begin(), kSpecials.end(),
                                     [text](std::string_view s) { return StartsWith(text, s); });
  if (special != kSpecials.end()) {
    text.remove_prefix(special->size());
    return true;
  }
  std::size_t i = text.substr(0, 1) == "-" ? 1 : 0;
  const std::size_t first = i;
  int significant = 0;
  bool point = false;
  char last = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point && i > first) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      significant += (significant > 0 || c != '0') ? 1 : 0;
    } else {
      break;
    }
    last = c;
  }
  const std::string_view mantissa = text.substr(first, i - first);
  if (mantissa.empty() || last == '.' || significant > 10 || (point && last == '0') ||
      (mantissa.size() > 1 && mantissa[0] == '0' && mantissa[1] != '.')) {
    return false;
  }
  if (i < text.size() && text[i] == 'e') {
    if (i + 1 >= text.size() || (text[i + 1] != '+' && text[i + 1] != '-')) {
      return false;
    }
    std::size_t digits = 0;
    for (i += 2; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      ++digits;
    }
    if (digits < 2 || mantissa[0] == '0') {
      return false;
    }
  }
  text.remove_prefix(i);
  return true;
}

bool SkipLiteral(std::string_view& text, std::string_view literal) {
  if (!StartsWith(text, literal)) {
    return false;
  }
  text.remove_prefix(literal.size());
  return true;
}

// "   <0..255>[,]\t/* <number>\t*/" and a line end; the comma on every row
// but the last.
bool SkipRow(std::string_view& text, bool last) {
  if (!SkipLiteral(text, "   ")) {
    return false;
  }
  std::size_t digits = 0;
  unsigned entry = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    entry = entry * 10 + static_cast<unsigned>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits > 3 || entry > 255 || (digits > 1 && text[0] == '0')) {
    return false;
  }
  text.remove_prefix(digits);
  return (last || SkipLiteral(text, ",")) && SkipLiteral(text, "\t/* ") && SkipNumberText(text) &&
         SkipLiteral(text, "\t*/") && SkipLiteral(text, zp5::kNewline);
}

bool SkipHeader(std::string_view& text) {
  return SkipLiteral(text, "/*\tmaxZP5=") && SkipNumberText(text) &&
         SkipLiteral(text, HostLines("\n\tminZP5=")) && SkipNumberText(text) &&
         SkipLiteral(text, HostLines(" */\n"));
}

std::string Line(std::string_view message) {
  return std::string(message) + std::string(zp5::kNewline);
}

void CheckRun(const Model& model, int status, const zp5::MemoryFiles& files) {
  Expect(files.stdoutText.empty(), "nothing on standard output");
  const std::string& err = files.stderrText;
  const std::string_view out = files.out;

  if (!model.outName) {
    Expect(status == 1 && err.empty(), "no OutFile= line: status 1, no message");
    Expect(!files.outName && out.empty(), "no OutFile= line: no output file");
    return;
  }
  const std::string& name = *model.outName;
  if (name.empty() || name.find('\0') != std::string::npos || NamesTheConfiguration(name)) {
    Expect(status == 2 && err == Line(zp5::messages::kCannotOpenOutput),
           "an unusable name: status 2, 'Cannot open output file.'");
    Expect(!files.outName && out.empty(), "an unusable name: nothing created");
    return;
  }
  Expect(files.outName == name, "the output is created under the first OutFile= name");

  const std::string leader = HostLines(model.leader);
  if (status == 0) {
    Expect(err.empty(), "status 0 has no message");
    Expect(model.minFound, "status 0 needs a minZP5= line");
    std::string_view rest = out;
    Expect(SkipLiteral(rest, leader), "the leader lines come first");
    Expect(SkipHeader(rest), "then the header comment");
    for (int row = 0; row < 256; ++row) {
      Expect(SkipRow(rest, row == 255), "then 256 well-formed rows");
    }
    Expect(rest == HostLines(model.trailer), "then the trailer lines, and nothing else");
  } else if (status == 3 && err == Line(zp5::messages::kCheckParameters)) {
    Expect(!model.minFound, "'Check papametrs' only without a minZP5= line");
    Expect(out == leader, "'Check papametrs' keeps every leader line");
  } else if (status == 3 && err == zp5::messages::FloatingPointStop("Overflow", zp5::kNewline)) {
    bool atANumberLine = false;
    for (const std::string& prefix : model.stopPoints) {
      atANumberLine = atANumberLine || out == HostLines(prefix);
    }
    Expect(atANumberLine, "an Overflow stop keeps the leader up to a number line");
  } else if (status == 3 && err == zp5::messages::FloatingPointStop("Domain", zp5::kNewline)) {
    Expect(model.minFound, "a Domain stop comes after the minZP5= line");
    std::string_view rest = out;
    Expect(SkipLiteral(rest, leader) && SkipHeader(rest), "a Domain stop keeps leader and header");
    int rows = 0;
    while (!rest.empty() && rows < 255 && SkipRow(rest, false)) {
      ++rows;
    }
    Expect(rest.empty(), "a Domain stop keeps fewer than 256 whole rows and nothing else");
  } else {
    Fail("an undocumented status or message");
  }
}

using Run = zp5::MemoryRun;

Run RunOnce(std::string_view ini, std::size_t piece) { return zp5::RunInMemory(ini, piece); }

bool SameResult(const Run& a, const Run& b) {
  return a.status == b.status && a.files.outName == b.files.outName && a.files.out == b.files.out &&
         a.files.stdoutText == b.files.stdoutText && a.files.stderrText == b.files.stderrText;
}

}  // namespace

// The configuration is read three ways: whole, a byte at a time, and in
// pieces of 2 to 17 bytes chosen by the input, so that lines, CR LF pairs
// and Ctrl-Z bytes fall across the boundaries of the reader's chunks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view ini(reinterpret_cast<const char*>(data), size);
  const Run whole = RunOnce(ini, 0);
  CheckRun(MakeModel(zp5::GetDosLines(ini)), whole.status, whole.files);
  Expect(SameResult(whole, RunOnce(ini, 1)), "the same result read a byte at a time");
  const std::size_t piece = 2 + (size == 0 ? 0 : std::size_t{data[size / 2]} % 16);
  Expect(SameResult(whole, RunOnce(ini, piece)), "the same result read in pieces");
  return 0;
}
