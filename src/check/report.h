// The check's results as text: compiler-style diagnostics, JSON, and the
// prediction in words.
#ifndef ZP5_CHECK_REPORT_H
#define ZP5_CHECK_REPORT_H

#include <string>
#include <string_view>

#include "check/check.h"

namespace zp5::check {

/// "zp5.ini:3:1: warning: TEXT [near-key]", the line and a caret under the
/// column, then "zp5.ini:3:1: note: FIX" where a fix is plain; a finding
/// about the whole file names the file alone.
std::string FormatGcc(std::string_view fileName, const CheckResult& result);

/// One JSON object: {"file", "diagnostics", "prediction"}; with `explain`
/// also "explain". Valid UTF-8 whatever bytes the file holds.
std::string FormatJson(std::string_view fileName, const CheckResult& result, bool explain);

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
