// The table of output formats and their writers over the check core's
// texts (check/report.h).
#include "check_cli/output_formats.h"

#include <vector>

#include "check/report.h"

namespace zp5::check {

namespace {

// A text form's explanation after its findings, named by the file when
// there are several.
std::string Explained(std::string text, const Checked& checked, const FormatContext& context) {
  if (context.explain) {
    text += (context.several ? TerminalText(checked.name) + ": " : std::string()) +
            TerminalText(FormatExplanation(checked.result)) + "\n";
  }
  return text;
}

std::string WriteGcc(const Checked& checked, const FormatContext& context) {
  const bool colour = checked.result.findings.AnyKept() && context.colour();
  return Explained(FormatGcc(checked.name, checked.result, colour), checked, context);
}

std::string WriteBrief(const Checked& checked, const FormatContext& context) {
  return Explained(FormatBrief(checked.name, checked.result), checked, context);
}

std::string WriteJson(const Checked& checked, const FormatContext& context) {
  return FormatJson(checked.name, checked.result, context.explain);
}

std::string WriteSarif(std::span<const std::unique_ptr<Checked>> all,
                       const FormatContext& /*context*/) {
  std::vector<std::string> names;
  std::vector<const CheckResult*> results;
  for (const auto& checked : all) {
    names.push_back(checked->name);
    results.push_back(&checked->result);
  }
  return FormatSarif(names, results, ZP5_VERSION);
}

constexpr OutputFormat kFormats[] = {
    {"gcc", "diagnostics as compilers print them (the default)", Writes::kPerFile, false, WriteGcc,
     nullptr},
    {"json", "one JSON document", Writes::kPerFile, true, WriteJson, nullptr},
    {"sarif", "one SARIF 2.1.0 log", Writes::kPerRun, false, nullptr, WriteSarif},
    {"brief", "one line per finding (for editors' quickfix lists)", Writes::kPerFile, false,
     WriteBrief, nullptr},
};

// The usage text's options: their words from this column, lines no longer
// than this.
constexpr std::size_t kHelpColumn = 23;
constexpr std::size_t kHelpWidth = 76;

}  // namespace

std::span<const OutputFormat> OutputFormats() { return kFormats; }

const OutputFormat* FindOutputFormat(std::string_view name) {
  for (const OutputFormat& format : kFormats) {
    if (format.name == name) {
      return &format;
    }
  }
  return nullptr;
}

std::string OutputFormatNames() {
  std::string names;
  for (std::size_t i = 0; i < std::size(kFormats); ++i) {
    names.append(i == 0 ? "" : i + 1 == std::size(kFormats) ? " or " : ", ");
    names.append(kFormats[i].name);
  }
  return names;
}

std::string FormatOptionHelp() {
  std::string text = "  --format=";
  std::string words;
  for (std::size_t i = 0; i < std::size(kFormats); ++i) {
    text.append(i == 0 ? "" : "|").append(kFormats[i].name);
    words.append(i == 0 ? "" : i + 1 == std::size(kFormats) ? ", or " : ", ");
    words.append(kFormats[i].help);
  }
  text += '\n';
  // The words wrapped: as many to a line as fit.
  std::size_t line = 0;  // the length of the line being filled; 0 before the first
  std::string_view rest = words;
  while (!rest.empty()) {
    const std::size_t space = std::min(rest.find(' '), rest.size());
    if (line == 0 || line + 1 + space > kHelpWidth) {
      text.append(line == 0 ? "" : "\n").append(kHelpColumn, ' ');
      line = kHelpColumn;
    } else {
      text += ' ';
      ++line;
    }
    text.append(rest.substr(0, space));
    line += space;
    rest.remove_prefix(std::min(space + 1, rest.size()));
  }
  return text + '\n';
}

}  // namespace zp5::check
