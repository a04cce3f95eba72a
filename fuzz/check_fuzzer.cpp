// Fuzz target for zp5-check: the input is the bytes of a configuration,
// checked in memory as the command line checks a file. What must hold for
// any input, besides no crash and no hang:
//  - the JSON report is well-formed (as `python3 -m json.tool` reads it) and
//    is one object with "file", "diagnostics" and "prediction";
//  - the status is 1 exactly when the gcc text holds an error or a warning;
//  - the predicted exit status, and whether the output file is created,
//    are those of zp5's real run on the same bytes;
//  - the same bytes give the same report.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_api.h"
#include "invariant.h"
#include "json_check.h"
#include "memory_host.h"

namespace {

constexpr std::string_view kFileName = "zp5.ini";

using zp5::fuzz::Expect;

bool Contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether a diagnostic line of the gcc text ("zp5.ini:3:1: warning: ..." or
// "zp5.ini: error: ...") is an error or a warning. The quoted source lines
// that follow a diagnostic start with spaces, so they never match.
bool HasErrorOrWarning(std::string_view gcc) {
  for (std::size_t start = 0; start < gcc.size();) {
    std::size_t end = gcc.find('\n', start);
    end = end == std::string_view::npos ? gcc.size() : end;
    const std::string_view line = gcc.substr(start, end - start);
    if (line.substr(0, kFileName.size() + 1) == std::string(kFileName) + ":") {
      const std::size_t colon = line.find(": ", kFileName.size());
      const std::string_view severity =
          colon == std::string_view::npos ? "" : line.substr(colon + 2);
      if (severity.substr(0, 7) == "error: " || severity.substr(0, 9) == "warning: ") {
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

// The text after `"name": ` inside the prediction object of the report.
std::string_view PredictionMember(std::string_view json, std::string_view name) {
  const std::size_t prediction = json.find("\"prediction\": {");
  Expect(prediction != std::string_view::npos, "the report has a prediction object");
  const std::string key = "\"" + std::string(name) + "\": ";
  const std::size_t at = json.find(key, prediction);
  Expect(at != std::string_view::npos, "the prediction has the member the fuzzer compares");
  return json.substr(at + key.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view ini(reinterpret_cast<const char*>(data), size);
  const zp5::check::CheckReport report = zp5::check::CheckConfigurationBytes(kFileName, ini);

  std::vector<std::string> names;
  Expect(zp5::JsonCheck::IsWellFormed(report.json, &names), "the JSON report is well-formed");
  Expect(report.json.substr(0, 1) == "{", "the report of one file is one object");
  for (const char* name : {"file", "diagnostics", "prediction"}) {
    Expect(Contains(names, name), "the report has file, diagnostics and prediction");
  }
  Expect(report.status == 0 || report.status == 1, "the status of a file that was read is 0 or 1");
  Expect((report.status == 1) == HasErrorOrWarning(report.gcc),
         "status 1 exactly when there is an error or a warning");

  const zp5::MemoryRun run = zp5::RunInMemory(ini);
  const std::string_view status = PredictionMember(report.json, "status");
  Expect(status.size() > 1 && status[0] == static_cast<char>('0' + run.status) && status[1] == ',',
         "the predicted exit status is zp5's");
  const std::string_view created = PredictionMember(report.json, "outputCreated");
  const std::string_view createdByZp5 = run.files.outName ? "true" : "false";
  Expect(created.substr(0, createdByZp5.size()) == createdByZp5,
         "the output is predicted created exactly when zp5 creates it");

  const zp5::check::CheckReport again = zp5::check::CheckConfigurationBytes(kFileName, ini);
  Expect(again.json == report.json && again.gcc == report.gcc, "the same bytes, the same report");
  return 0;
}
