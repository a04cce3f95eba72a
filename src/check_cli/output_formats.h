// The output formats of zp5-check, in one table: each with its name (what
// --format= takes), its words in the usage text, and its writer, which
// writes either each file's text as soon as the file is checked or one text
// for all the files after the last.
#ifndef ZP5_CHECK_CLI_OUTPUT_FORMATS_H
#define ZP5_CHECK_CLI_OUTPUT_FORMATS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "check/check.h"

namespace zp5::check {

/// One configuration checked: its name as shown, its bytes where the fixes
/// need them, and the check.
struct Checked {
  std::string name;
  std::string bytes;
  CheckResult result;
};

/// What shapes a format's text besides the files.
struct FormatContext {
  bool explain = false;  ///< --explain: also what zp5 would write, in words
  bool several = false;  ///< more than one FILE
  /// Whether findings are shown in colour; asked only of a file with
  /// findings, so that a clean run asks neither the environment nor the
  /// terminal.
  std::function<bool()> colour;
};

enum class Writes : uint8_t {
  kPerFile,  ///< each file's text, written as soon as the file is checked
  kPerRun,   ///< one text for all the files, written after the last
};

struct OutputFormat {
  std::string_view name;  ///< --format=NAME
  std::string_view help;  ///< its words in the usage text
  Writes writes;
  /// Per file: several files' texts make one JSON array ("[", the
  /// documents between ",", "]"); one file's stands alone.
  bool jsonArray;
  /// kPerFile: one file's text.
  std::string (*writeFile)(const Checked& checked, const FormatContext& context);
  /// kPerRun: the one text of all the files checked (at least one).
  std::string (*writeRun)(std::span<const std::unique_ptr<Checked>> all,
                          const FormatContext& context);
};

/// Every format, the default first.
std::span<const OutputFormat> OutputFormats();

/// The format named `name`, or null.
const OutputFormat* FindOutputFormat(std::string_view name);

/// The names joined for a message: "gcc, json, sarif or brief".
std::string OutputFormatNames();

/// The usage text's lines of --format=, the names and then every format's
/// words, wrapped.
std::string FormatOptionHelp();

}  // namespace zp5::check

#endif  // ZP5_CHECK_CLI_OUTPUT_FORMATS_H
