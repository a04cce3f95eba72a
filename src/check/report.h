// The check's results as text: compiler-style diagnostics, JSON, and the
// prediction in words.
#ifndef ZP5_CHECK_REPORT_H
#define ZP5_CHECK_REPORT_H

#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "terminal_text.h"

namespace zp5::check {

/// The version of the JSON document's form: 2 since every finding has a
/// line and certain fixes carry their edits.
inline constexpr int kJsonFormatVersion = 2;

/// "zp5.ini:3:1: warning: TEXT [near-key]", the line and a caret under the
/// column, then "zp5.ini:3:1: note: FIX" where a fix is plain; a finding
/// about the whole file points at line 1. With `colour`, the terminal's
/// escapes for bold and colours. Control bytes of the configuration are
/// shown escaped (TerminalText).
std::string FormatGcc(std::string_view fileName, const CheckResult& result, bool colour = false);

/// One line per finding, for editors' quickfix lists:
/// "zp5.ini:3:1: warning: TEXT [near-key] (fix: FIX)"; no echoed line.
std::string FormatBrief(std::string_view fileName, const CheckResult& result);

// TerminalText (terminal_text.h), the one rule for what reaches a terminal,
// is zp5's own: a name is shown in zp5-check's forms as in zp5's messages.

/// One JSON object: {"formatVersion", "file", "diagnostics", "prediction"};
/// with `explain` also "explain". Valid UTF-8 whatever bytes the file holds.
std::string FormatJson(std::string_view fileName, const CheckResult& result, bool explain);

/// One SARIF 2.1.0 log of the files' checks: one run, the rules from the
/// table of codes, a result per finding with its region, the certain fixes
/// as SARIF fixes. `files` and `results` go together; `version` is
/// zp5-check's.
std::string FormatSarif(const std::vector<std::string>& files,
                        const std::vector<const CheckResult*>& results, std::string_view version);

/// The prediction for people: "writes pwm_duty.c: 4 lines before the
/// table, 256 rows for 0 to 99.609375 in steps of 0.390625, entries 0 to
/// 100, 1 line after; exit status 0". No line break at the end.
std::string FormatExplanation(const CheckResult& result);

/// The SVG plot of the table zp5 would write (of the rows it would write,
/// where it stops midway), titled with the output's name.
std::string DrawPlot(const CheckResult& result);

/// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace zp5::check

#endif  // ZP5_CHECK_REPORT_H
