// zp5-check [OPTION]... [FILE]...: the command line, the files and the
// console. Everything else is in the check core.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "check/check.h"
#include "check/fix_apply.h"
#include "check/out_name.h"
#include "check/report.h"
#include "check_cli/build_table.h"
#include "check_cli/check_files.h"
#include "check_cli/diff_path.h"
#include "check_cli/fix_file.h"
#include "check_cli/output_formats.h"
#include "check_cli/system_workspace.h"

namespace zp5::check {

namespace {

// The usage text: its head, the formats' lines (FormatOptionHelp), the rest.
constexpr std::string_view kUsageHead =
    "Usage: zp5-check [OPTION]... [FILE]...\n"
    "Checks each zp5 configuration FILE (zp5.ini when none is given; - for\n"
    "standard input) for the mistakes zp5 itself stays silent about, and tells\n"
    "what zp5 would do with it. It only reads, but for --fix, which rewrites\n"
    "the configuration and nothing else; no output table is ever written.\n"
    "\n";
constexpr std::string_view kUsageOptions =
    "  --brief              the same as --format=brief\n"
    "  --color=auto|always|never\n"
    "                       colours on a terminal (auto: when standard output is\n"
    "                       one and NO_COLOR is not set)\n"
    "  --exclude=CODE[,CODE]...  show no finding of these codes\n"
    "  --severity=error|warning|note  show findings of this severity or graver\n"
    "  --fix                apply the certain fixes to each FILE in place, and\n"
    "                       report what is left\n"
    "  --diff               print the certain fixes as a unified diff instead\n"
    "  --stdin-filename=PATH  the file that - stands for (its folder is where\n"
    "                       the output would go; default zp5.ini)\n"
    "  --explain            also tell in words what zp5 would write\n"
    "  --svg=FILE           draw the table's entries and exact values into FILE\n"
    "  --max-size=SIZE      refuse a FILE longer than SIZE bytes (K, M, G, T:\n"
    "                       times 1024), reading no more than that\n"
    "  --lsp                serve an editor: the language server protocol on\n"
    "                       standard input and output (no FILE)\n"
    "  --out-name           print the name zp5 would write for FILE; status 1\n"
    "                       when zp5 would write no file under it\n"
    "  --build-table --zp5=ZP5 --output=NAME [--work=DIR] [--scratch=DIR]\n"
    "      [--stamp=FILE] [--strict] [--check-against=COPY [--update-command=TEXT]]\n"
    "      [--renamed-stamp=FILE] FILE\n"
    "                       a build's step for one table: check FILE, run ZP5\n"
    "                       on a copy in DIR/.zp5-run, replace DIR/NAME when it\n"
    "                       changed (see zp5-check(1))\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "A skipped line '; zp5-check: allow CODE[,CODE]...' silences those codes in\n"
    "the whole file; '; zp5-check: allow-next-line CODE[,CODE]...' on the line\n"
    "after it alone.\n"
    "Exit status: 0 no error or warning shown, 1 an error or a warning shown,\n"
    "or zp5 would fail, whatever is silenced; 2 a FILE could not be read or\n"
    "fixed, or bad usage.\n";

enum class Colour : uint8_t { kAuto, kAlways, kNever };

struct Options {
  const OutputFormat* format = &OutputFormats().front();
  Colour colour = Colour::kAuto;
  bool explain = false;
  bool lsp = false;
  bool fix = false;
  bool diff = false;
  bool outName = false;     ///< --out-name
  bool buildTable = false;  ///< --build-table, with `table`
  TableBuild table;
  std::string svg;                ///< --svg=FILE: where the plot goes; empty: nowhere
  uint64_t maxSize = UINT64_MAX;  ///< --max-size=SIZE: longer inputs are refused
  std::string stdinName;
  std::vector<Code> excluded;
  Severity shownFrom = Severity::kNote;
  std::vector<std::string> files;
};

// Whether anything went to standard output: only then is it flushed at
// the end (a clean run writes nothing, and calls neither).
bool wroteStandardOutput = false;

void Print(std::FILE* stream, std::string_view text) {
  if (text.empty()) {
    return;
  }
  wroteStandardOutput = wroteStandardOutput || stream == stdout;
  (void)std::fwrite(text.data(), 1, text.size(), stream);
}

int UsageError(std::string_view problem) {
  Print(stderr, std::string("zp5-check: ") + TerminalText(problem) + "\nTry 'zp5-check --help'.\n");
  return kCheckUnreadable;
}

// Writes the plot into `svgPath`, never over the configuration itself.
bool WriteSvg(const std::string& svgPath, const std::string& configPath,
              const CheckResult& result) {
  std::error_code ec;
  if (std::filesystem::equivalent(svgPath, configPath, ec) && !ec) {
    Print(stderr, "zp5-check: '" + TerminalText(svgPath) +
                      "' is the configuration: no plot is written over it\n");
    return false;
  }
  const std::string svg = DrawPlot(result);
  std::FILE* file = OpenForWriting(svgPath, [](const std::string& path) {
    Print(stderr, "zp5-check: waiting for another program to finish writing '" +
                      TerminalText(path) + "'\n");
  });
  bool written = file != nullptr && std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
  written = file != nullptr && std::fclose(file) == 0 && written;
  if (!written) {
    Print(stderr, "zp5-check: cannot write '" + TerminalText(svgPath) + "'\n");
  }
  return written;
}

// "wrap,bom" -> the codes; false (with `unknown` set) at a name that is none.
bool ParseCodes(std::string_view list, std::vector<Code>& codes, std::string& unknown) {
  while (!list.empty()) {
    const std::size_t comma = std::min(list.find(','), list.size());
    Code code{};
    if (!FindCode(list.substr(0, comma), code)) {
      unknown = std::string(list.substr(0, comma));
      return false;
    }
    codes.push_back(code);
    list.remove_prefix(std::min(comma + 1, list.size()));
  }
  return true;
}

// The options with a value ("--format=json"): each reads its value; -1 to
// go on, or the exit status.
int ParseFormat(std::string_view v, Options& options) {
  const OutputFormat* format = FindOutputFormat(v);
  if (format == nullptr) {
    return UsageError("unknown format '" + std::string(v) + "' (" + OutputFormatNames() + ")");
  }
  options.format = format;
  return -1;
}

int ParseColour(std::string_view v, Options& options) {
  if (v != "auto" && v != "always" && v != "never") {
    return UsageError("--color takes auto, always or never, not '" + std::string(v) + "'");
  }
  options.colour = v == "auto" ? Colour::kAuto : v == "always" ? Colour::kAlways : Colour::kNever;
  return -1;
}

int ParseSeverity(std::string_view v, Options& options) {
  if (v != "error" && v != "warning" && v != "note") {
    return UsageError("--severity takes error, warning or note, not '" + std::string(v) + "'");
  }
  options.shownFrom = v == "error"     ? Severity::kError
                      : v == "warning" ? Severity::kWarning
                                       : Severity::kNote;
  return -1;
}

int ParseExclude(std::string_view v, Options& options) {
  std::string unknown;
  if (!ParseCodes(v, options.excluded, unknown)) {
    return UsageError("--exclude: '" + unknown + "' is no code of zp5-check");
  }
  return -1;
}

int ParseStdinName(std::string_view v, Options& options) {
  options.stdinName = v;
  return options.stdinName.empty() ? UsageError("--stdin-filename= needs a file name") : -1;
}

int ParseSvg(std::string_view v, Options& options) {
  options.svg = v;
  return options.svg.empty() ? UsageError("--svg= needs a file name") : -1;
}

// The values of --build-table's options, each a field of `table`.
template <std::string TableBuild::*kField>
int ParseTableValue(std::string_view v, Options& options) {
  options.table.*kField = v;
  return v.empty() ? UsageError("the options of --build-table need a value") : -1;
}

// "64K" -> 65536: digits, then K, M, G or T for that power of 1024.
int ParseMaxSize(std::string_view v, Options& options) {
  uint64_t size = 0;
  std::size_t at = 0;
  for (; at < v.size() && v[at] >= '0' && v[at] <= '9'; ++at) {
    if (size > (UINT64_MAX - 9) / 10) {
      return UsageError("--max-size: '" + std::string(v) + "' is too large");
    }
    size = size * 10 + static_cast<uint64_t>(v[at] - '0');
  }
  const std::string_view units = "KMGT";
  const std::size_t unit = at + 1 == v.size() ? units.find(v[at]) : std::string_view::npos;
  if (at == 0 || (at != v.size() && unit == std::string_view::npos)) {
    return UsageError("--max-size takes a number of bytes, with K, M, G or T after it, not '" +
                      std::string(v) + "'");
  }
  for (std::size_t i = 0; at != v.size() && i <= unit; ++i) {
    if (size > UINT64_MAX / 1024) {
      return UsageError("--max-size: '" + std::string(v) + "' is too large");
    }
    size *= 1024;
  }
  options.maxSize = size;
  return -1;
}

struct ValueOption {
  std::string_view name;  ///< with its '='
  int (*parse)(std::string_view value, Options& options);
};

constexpr ValueOption kValueOptions[] = {
    {"--format=", ParseFormat},
    {"--color=", ParseColour},
    {"--severity=", ParseSeverity},
    {"--exclude=", ParseExclude},
    {"--stdin-filename=", ParseStdinName},
    {"--svg=", ParseSvg},
    {"--max-size=", ParseMaxSize},
    {"--zp5=", ParseTableValue<&TableBuild::zp5>},
    {"--work=", ParseTableValue<&TableBuild::work>},
    {"--output=", ParseTableValue<&TableBuild::output>},
    {"--scratch=", ParseTableValue<&TableBuild::scratch>},
    {"--stamp=", ParseTableValue<&TableBuild::stamp>},
    {"--check-against=", ParseTableValue<&TableBuild::against>},
    {"--update-command=", ParseTableValue<&TableBuild::update>},
    {"--renamed-stamp=", ParseTableValue<&TableBuild::renamed>},
};

// One option with its value; -1 to go on, or the exit status.
int ParseValueOption(std::string_view arg, Options& options) {
  for (const ValueOption& option : kValueOptions) {
    if (arg.starts_with(option.name)) {
      return option.parse(arg.substr(option.name.size()), options);
    }
  }
  return UsageError(std::string("unknown option '") + std::string(arg) + "'");
}

// --out-name and --build-table, which take one FILE and none of the
// checker's own options: -1 to go on with either, the exit status of a
// usage error, or -2 for a plain check.
int CheckTableOptions(Options& options) {
  TableBuild& table = options.table;
  const bool tableOptions = !table.zp5.empty() || !table.work.empty() || !table.output.empty() ||
                            !table.scratch.empty() || !table.stamp.empty() ||
                            !table.against.empty() || !table.update.empty() ||
                            !table.renamed.empty() || table.strict;
  if (tableOptions && !options.buildTable) {
    return UsageError(
        "--zp5, --work, --output, --scratch, --stamp, --strict, --check-against, "
        "--update-command and --renamed-stamp go with --build-table");
  }
  if (!options.buildTable && !options.outName) {
    return -2;
  }
  const char* mode = options.outName ? "--out-name" : "--build-table";
  if (options.buildTable && options.outName) {
    return UsageError("--build-table and --out-name: choose one");
  }
  if (options.files.size() != 1 || options.files.front() == "-" || options.fix || options.diff ||
      !options.svg.empty() || options.explain) {
    return UsageError(std::string(mode) +
                      " takes one FILE, not standard input, and no --fix, --diff, --svg or "
                      "--explain");
  }
  if (options.outName) {
    return -1;
  }
  if (table.zp5.empty() || table.output.empty()) {
    return UsageError("--build-table needs --zp5=ZP5 and --output=NAME");
  }
  if (!table.update.empty() && table.against.empty()) {
    return UsageError("--update-command goes with --check-against");
  }
  table.config = options.files.front();
  // Without --work, the output's own folder: --output=build/pwm_table.c.
  if (table.work.empty()) {
    const std::size_t slash = table.output.find_last_of(FolderSeparators());
    table.work = slash == std::string::npos ? std::string(".") : table.output.substr(0, slash);
    table.output = table.output.substr(slash + 1);
  }
  return -1;
}

// Reads the options; returns -1 to go on, or the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      options.files.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help") {
      Print(stdout, std::string(kUsageHead) + FormatOptionHelp() + std::string(kUsageOptions));
      return 0;
    } else if (arg == "--version") {
      Print(stdout, "zp5-check " ZP5_VERSION "\n");
      return 0;
    } else if (arg == "--lsp") {
      options.lsp = true;
    } else if (arg == "--out-name") {
      options.outName = true;
    } else if (arg == "--build-table") {
      options.buildTable = true;
    } else if (arg == "--strict") {
      options.table.strict = true;
    } else if (arg == "--explain" || arg == "--brief" || arg == "--fix" || arg == "--diff") {
      options.explain = options.explain || arg == "--explain";
      options.fix = options.fix || arg == "--fix";
      options.diff = options.diff || arg == "--diff";
      options.format = arg == "--brief" ? FindOutputFormat("brief") : options.format;
    } else if (arg == "--exclude" && i + 1 < argc) {
      if (const int status = ParseExclude(argv[++i], options); status >= 0) {
        return status;
      }
    } else if (const int status = ParseValueOption(arg, options); status >= 0) {
      return status;
    }
  }
  if (options.lsp) {
    if (!options.files.empty() || !options.svg.empty() || options.fix || options.diff) {
      return UsageError(
          "--lsp takes its documents from the editor and writes no file: "
          "no FILE, --svg, --fix or --diff");
    }
    return -1;
  }
  if (const int status = CheckTableOptions(options); status != -2) {
    return status;
  }
  if (options.files.empty()) {
    options.files.emplace_back("zp5.ini");
  }
  if (!options.svg.empty() && options.files.size() > 1) {
    return UsageError("--svg draws one table: give one FILE");
  }
  if (options.fix && options.diff) {
    return UsageError("--fix and --diff: choose one");
  }
  if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
    return UsageError("standard input can be read once: give - once");
  }
  return -1;
}

bool UsesColour(const Options& options) {
  if (options.colour != Colour::kAuto) {
    return options.colour == Colour::kAlways;
  }
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && *noColour != '\0') {
    return false;
  }
  return StandardOutputIsTerminal();
}

// Standard input whole, but no more than one byte past `maxSize`.
bool ReadStandardInput(std::string& bytes, uint64_t maxSize) {
  SetBinaryStandardInput();
  char buffer[65536];
  for (std::size_t got;
       bytes.size() <= maxSize && (got = std::fread(buffer, 1, sizeof buffer, stdin)) != 0;) {
    bytes.append(buffer, got);
  }
  return std::ferror(stdin) == 0;
}

std::string TooLong(uint64_t maxSize) {
  return "is longer than --max-size (" + std::to_string(maxSize) + " bytes): it is not checked";
}

// Checks `path`; false, with the message printed, when it cannot be read.
// The file `path` whole into `bytes`, opened as the check opens it (never a
// FIFO or a device), and no more than one byte past `maxSize`; false with
// `problem` set when it cannot be read or is longer.
bool ReadConfiguration(const std::string& path, uint64_t maxSize, std::string& bytes,
                       std::string& problem) {
  FileInput file(path);
  if (!file.Open()) {
    problem = file.problem();
    return false;
  }
  char buffer[65536];
  for (;;) {
    const ReadResult got = file.Read(buffer, sizeof buffer);
    if (got.status == ReadStatus::kFailed) {
      problem = file.problem();
      return false;
    }
    if (got.status == ReadStatus::kEnd) {
      return true;
    }
    bytes.append(buffer, got.size);
    if (bytes.size() > maxSize) {
      problem = TooLong(maxSize);
      return false;
    }
  }
}

// With `read`, its bytes are those of the file `path`, read already.
bool CheckOne(const std::string& path, const Options& options, Checked& checked,
              const std::string* read = nullptr) {
  const bool standardInput = path == "-";
  checked.name = standardInput && !options.stdinName.empty() ? options.stdinName : path;
  std::unique_ptr<CheckInput> input;
  std::string problem;
  if (read != nullptr) {
    input = std::make_unique<StandInInput>(*read, path);
  } else if (standardInput) {
    if (!ReadStandardInput(checked.bytes, options.maxSize)) {
      Print(stderr, "zp5-check: cannot read standard input\n");
      return false;
    }
    if (checked.bytes.size() > options.maxSize) {
      Print(stderr, "zp5-check: standard input " + TooLong(options.maxSize) + "\n");
      return false;
    }
    input = std::make_unique<StandInInput>(
        checked.bytes, options.stdinName.empty() ? std::string("zp5.ini") : options.stdinName);
  } else if (options.diff) {
    // The diff's bytes are those checked: read once, then checked in memory.
    if (!ReadConfiguration(path, options.maxSize, checked.bytes, problem)) {
      Print(stderr,
            "zp5-check: cannot read '" + TerminalText(path) + "': " + TerminalText(problem) + "\n");
      return false;
    }
    input = std::make_unique<StandInInput>(checked.bytes, path);
  } else {
    auto file = std::make_unique<FileInput>(path);
    const FileInput& opened = *file;
    LimitedInput limited(std::move(file), options.maxSize, LimitedInput::Past::kFail);
    checked.result = CheckConfiguration(limited, path);
    problem = limited.longer() ? TooLong(options.maxSize) : opened.problem();
  }
  if (input != nullptr) {
    checked.result = CheckConfiguration(*input, checked.name);
  }
  if (checked.result.unreadable) {
    Print(stderr,
          "zp5-check: cannot read '" + TerminalText(path) + "': " + TerminalText(problem) + "\n");
    return false;
  }
  for (const Code code : options.excluded) {
    checked.result.findings.Allow(code);
  }
  checked.result.findings.ShowFrom(options.shownFrom);
  return true;
}

// --fix on one file: the certain fixes written, told on standard error, and
// the file checked again for what is left. False when it is refused, or
// when another program wrote it meanwhile.
bool FixOne(const std::string& path, const Options& options, Checked& checked) {
  if (path == "-") {
    Print(stderr, "zp5-check: standard input cannot be fixed in place: --diff shows the fixes\n");
    return false;
  }
  FileToFix file;
  if (const std::string refused = file.Open(path, options.maxSize); !refused.empty()) {
    Print(stderr, "zp5-check: '" + TerminalText(path) + "' is not fixed: it " + refused + "\n");
    return false;
  }
  // The bytes read through the file's descriptor are those checked and fixed.
  if (!CheckOne(path, options, checked, &file.bytes())) {
    return false;
  }
  const FixPlan plan = PlanFixes(checked.result.findings.Shown());
  if (plan.edits.empty()) {
    return true;
  }
  const FixOutcome outcome = file.Replace(ApplyEdits(file.bytes(), plan.edits));
  if (!outcome.refused.empty()) {
    Print(stderr,
          "zp5-check: '" + TerminalText(path) + "' is not fixed: " + outcome.refused + "\n");
    return false;
  }
  std::string told;
  for (const Finding* finding : plan.applied) {
    told += "zp5-check: " + TerminalText(path) + ":" + std::to_string(finding->line) + ":" +
            std::to_string(finding->column) + ": fixed [" +
            std::string(GetCodeName(finding->code)) + "]\n";
  }
  if (outcome.lateWrite) {
    told +=
        "zp5-check: '" + TerminalText(path) +
        "' was written by another program during the fix: the fixed file is in its place, " +
        (outcome.kept.empty() ? std::string("and the version written meanwhile could not be kept")
                              : "and the version written meanwhile is kept in '" +
                                    TerminalText(outcome.kept) + "': compare the two") +
        "\n";
  }
  Print(stderr, told);
  return CheckOne(path, options, checked) && !outcome.lateWrite;
}

// Whether findings are shown in colour, asked of the environment and the
// terminal the first time a file has findings: a clean run asks neither.
class ColourChoice {
 public:
  explicit ColourChoice(const Options& options) : options_(options) {}
  bool Get() {
    if (!known_) {
      value_ = UsesColour(options_);
      known_ = true;
    }
    return value_;
  }

 private:
  const Options& options_;
  bool known_ = false;
  bool value_ = false;
};

// The JSON documents, each written as soon as the next one is done, so
// that memory stays the same for any number of files: one document alone,
// or "[", the documents between ",", "]". Only the first is held, until it
// is known whether another follows.
class JsonDocuments {
 public:
  void Add(std::string document) {
    if (count_ == 0) {
      first_ = std::move(document);
    } else {
      Print(stdout, (count_ == 1 ? "[\n" + first_ : std::string()) + ",\n" + document);
      first_.clear();
    }
    ++count_;
  }
  void End() {
    if (count_ == 1) {
      Print(stdout, first_ + "\n");
    } else if (count_ > 1) {
      Print(stdout, "\n]\n");
    }
  }

 private:
  std::size_t count_ = 0;
  std::string first_;
};

// --out-name: the name's bytes and a line break on standard output, or why
// zp5 would write no file on standard error.
int PrintOutName(const Options& options) {
  Checked checked;
  if (!CheckOne(options.files.front(), options, checked)) {
    return kCheckUnreadable;
  }
  const OutName out = GetOutName(checked.result);
  if (!out.refused.empty()) {
    Print(stderr, "zp5-check: " + TerminalText(DescribeRefusedOutName(checked.name, out)) + "\n");
    return kCheckFindings;
  }
  Print(stdout, out.name + "\n");
  return std::fflush(stdout) == 0 ? kCheckClean : kCheckUnreadable;
}

// The names --diff gives the files, all known before anything is printed:
// false, with each refusal told, when a file lies where no patch run here
// could name it.
bool GetDiffNames(const Options& options, std::vector<std::string>& names) {
  bool named = true;
  for (const std::string& path : options.files) {
    const std::string& shown = path == "-" && !options.stdinName.empty() ? options.stdinName : path;
    std::string refusal;
    names.push_back(path == "-" && options.stdinName.empty() ? path : GetDiffPath(shown, refusal));
    if (!refusal.empty()) {
      Print(stderr,
            "zp5-check: --diff: '" + TerminalText(shown) + "' " + TerminalText(refusal) + "\n");
      named = false;
    }
  }
  return named;
}

int Run(const Options& options) {
  if (options.outName) {
    return PrintOutName(options);
  }
  if (options.buildTable) {
    return BuildTable(options.table);
  }
  std::vector<std::string> diffNames;
  if (options.diff && !GetDiffNames(options, diffNames)) {
    return kCheckUnreadable;
  }
  int status = kCheckClean;
  const OutputFormat& format = *options.format;
  ColourChoice colour(options);
  const FormatContext context{options.explain, options.files.size() > 1,
                              [&colour] { return colour.Get(); }};
  std::vector<std::unique_ptr<Checked>> all;  // for a format that writes per run
  JsonDocuments json;
  for (std::size_t file = 0; file < options.files.size(); ++file) {
    const std::string& path = options.files[file];
    // Default-initialised (make_unique_for_overwrite, which the browser
    // build's library lacks): its members set themselves, and a
    // value-initialised Checked would be zeroed whole first (9 KB a file).
    std::unique_ptr<Checked> checked(new Checked);
    if (!(options.fix ? FixOne(path, options, *checked) : CheckOne(path, options, *checked))) {
      status = kCheckUnreadable;
      continue;
    }
    if (status != kCheckUnreadable) {
      status = std::max(status, checked->result.Status());
    }
    if (!options.svg.empty() && !WriteSvg(options.svg, path, checked->result)) {
      status = kCheckUnreadable;
    }
    if (options.diff) {
      Print(stdout, UnifiedDiff(diffNames[file], checked->bytes,
                                PlanFixes(checked->result.findings.Shown()).edits));
    } else if (format.writes == Writes::kPerRun) {
      all.push_back(std::move(checked));
    } else if (format.jsonArray) {
      json.Add(format.writeFile(*checked, context));
    } else {
      Print(stdout, format.writeFile(*checked, context));
    }
  }
  if (!all.empty()) {
    Print(stdout, format.writeRun(all, context));
  }
  json.End();
  if (wroteStandardOutput && std::fflush(stdout) != 0) {
    return kCheckUnreadable;
  }
  return status;
}

}  // namespace

}  // namespace zp5::check

int main(int argc, char** argv) {
  zp5::check::Options options;
  const int status = zp5::check::ParseOptions(argc, argv, options);
  if (status >= 0) {
    return status;
  }
  return options.lsp ? zp5::lsp::ServeStandardStreams(ZP5_VERSION) : zp5::check::Run(options);
}
