// zp5-check [OPTION]... [FILE]...: the command line, the files and the
// console. Everything else is in the check core.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "check/check.h"
#include "check/check_files.h"
#include "check/report.h"

namespace zp5::check {

namespace {

// Turns the command line into Options, then checks the named files one after another and prints
// what is found. ParseOptions either settles the exit status itself, for help, version and bad
// usage, or returns -1, and then Run takes over. Run passes each path through CheckConfiguration
// and hands the result to the plot writer, if a plot is wanted, and to the chosen formatter.
// Reports go to stdout and complaints about files or usage to stderr, and one status, carried
// through the loop, becomes the exit status.
constexpr std::string_view kUsage =
    "Usage: zp5-check [OPTION]... [FILE]...\n"
    "Checks each zp5 configuration FILE (zp5.ini when none is given) for the\n"
    "mistakes zp5 itself stays silent about, and tells what zp5 would do with it.\n"
    "It only reads: no output table is written.\n"
    "\n"
    "  --format=gcc|json  diagnostics as compilers print them (the default),\n"
    "                     or one JSON document\n"
    "  --explain          also tell in words what zp5 would write\n"
    "  --svg=FILE         draw the table's entries and exact values into FILE\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "A skipped line '; zp5-check: allow CODE[,CODE]...' silences those codes.\n"
    "Exit status: 0 no error or warning, 1 an error or a warning,\n"
    "2 a FILE could not be read, or bad usage.\n";

enum class Format : uint8_t { kGcc, kJson };

struct Options {
  Format format = Format::kGcc;
  bool explain = false;
  std::string svg;  ///< --svg=FILE: where the plot goes; empty: nowhere
  std::vector<std::string> files;
};

// Writes by length, not as a format string, so a '%' in a path comes out as it stands.
void Print(std::FILE* stream, std::string_view text) {
  (void)std::fwrite(text.data(), 1, text.size(), stream);
}

int UsageError(std::string_view problem) {
  Print(stderr, std::string("zp5-check: ") + std::string(problem) + "\nTry 'zp5-check --help'.\n");
  return kCheckUnreadable;
}

// Writes the plot into `svgPath`, never over the configuration itself.
bool WriteSvg(const std::string& svgPath, const std::string& configPath,
              const CheckResult& result) {
  // Compares the files behind the two names, so 'zp5.ini' and './zp5.ini' count as the same. If
  // the comparison ends in an error, the writing goes on.
  std::error_code ec;
  if (std::filesystem::equivalent(svgPath, configPath, ec) && !ec) {
    Print(stderr,
          "zp5-check: '" + svgPath + "' is the configuration: no plot is written over it\n");
    return false;
  }
  const std::string svg = DrawPlot(result);
  std::FILE* file = OpenForWriting(svgPath);
  bool written = file != nullptr && std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
  // fclose stands before `written` so that the file is closed after a short write too; it can
  // itself fail when buffered bytes cannot be stored.
  written = file != nullptr && std::fclose(file) == 0 && written;
  if (!written) {
    Print(stderr, "zp5-check: cannot write '" + svgPath + "'\n");
  }
  return written;
}

// Reads the options; returns -1 to go on, or the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone '-' is shorter than two characters and so counts as a file name, as does everything
    // after '--'.
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      options.files.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help") {
      Print(stdout, kUsage);
      return 0;
    } else if (arg == "--version") {
      Print(stdout, "zp5-check " ZP5_VERSION "\n");
      return 0;
    } else if (arg == "--format=gcc") {
      options.format = Format::kGcc;
    } else if (arg == "--format=json") {
      options.format = Format::kJson;
    } else if (arg == "--explain") {
      options.explain = true;
    } else if (arg.substr(0, 6) == "--svg=") {
      options.svg = arg.substr(6);
      if (options.svg.empty()) {
        return UsageError("--svg= needs a file name");
      }
    } else if (arg.substr(0, 9) == "--format=") {
      return UsageError(std::string("unknown format '") + std::string(arg.substr(9)) +
                        "' (gcc or json)");
    } else {
      return UsageError(std::string("unknown option '") + std::string(arg) + "'");
    }
  }
  if (options.files.empty()) {
    options.files.emplace_back("zp5.ini");
  }
  // Tested only after the loop, since files may follow --svg on the command line.
  if (!options.svg.empty() && options.files.size() > 1) {
    return UsageError("--svg draws one table: give one FILE");
  }
  return -1;
}

int Run(const Options& options) {
  int status = kCheckClean;
  const bool several = options.files.size() > 1;
  // Each file's JSON document is written as soon as it is done, so that
  // memory stays the same for any number of files: "[", the documents
  // between ",", "]" (without the brackets for one file).
  bool anyJson = false;
  for (const std::string& path : options.files) {
    FileInput input(path);
    const CheckResult result = CheckConfiguration(input);
    if (result.unreadable) {
      Print(stderr, "zp5-check: cannot read '" + path + "': " + input.problem() + "\n");
      status = kCheckUnreadable;
      continue;
    }
    // Once a file was unreadable, that status stays: a later file, with or without findings,
    // cannot change it.
    if (status != kCheckUnreadable) {
      status = std::max(status, result.Status());
    }
    if (!options.svg.empty() && !WriteSvg(options.svg, path, result)) {
      status = kCheckUnreadable;
    }
    if (options.format == Format::kJson) {
      // The bracket depends on the documents written, not on the place in the list: if the first
      // of three files is unreadable, the second gets "[" and the third ",".
      const char* const before = anyJson ? ",\n" : several ? "[\n" : "";
      Print(stdout, before + FormatJson(path, result, options.explain));
      anyJson = true;
      continue;
    }
    std::string text = FormatGcc(path, result);
    if (options.explain) {
      text += (several ? path + ": " : std::string()) + FormatExplanation(result) + "\n";
    }
    Print(stdout, text);
  }
  if (anyJson) {
    Print(stdout, several ? "\n]\n" : "\n");
  }
  // stdout may be buffered, so a failed write, as on a full disk, may show only here; the report
  // is then incomplete and the status says so.
  if (std::fflush(stdout) != 0) {
    return kCheckUnreadable;
  }
  return status;
}

}  // namespace

}  // namespace zp5::check

int main(int argc, char** argv) {
  zp5::check::Options options;
  const int status = zp5::check::ParseOptions(argc, argv, options);
  return status >= 0 ? status : zp5::check::Run(options);
}
