// The in-memory check.
#include "check/check_api.h"

#include "check/check.h"
#include "check/check_input.h"
#include "check/report.h"

namespace zp5::check {

// Wraps the bytes as an input, checks them once and renders that single result in four formats, so
// the status and the texts agree with each other.
CheckReport CheckConfigurationBytes(std::string_view fileName, std::string_view bytes,
                                    bool emptyFolder) {
  BytesInput input(fileName, bytes, emptyFolder);
  // The second argument keeps its default, "zp5.ini", so the letter-case test compares with that
  // name and not with fileName.
  const CheckResult result = CheckConfiguration(input);
  CheckReport report;
  report.status = result.Status();
  report.gcc = FormatGcc(fileName, result);
  report.json = FormatJson(fileName, result, false) + "\n";
  report.explain = FormatExplanation(result) + "\n";
  report.svg = DrawPlot(result);
  return report;
}

}  // namespace zp5::check
