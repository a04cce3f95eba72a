// The playground's entry points: one whole zp5 run over a configuration held
// in memory, on the same core and memory host as the tests, and zp5-check's
// check of the same bytes. The page calls
// zp5_web_run, then reads each part of the result as raw bytes, so that it
// shows and downloads exactly what zp5 writes.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE  // the native build of bench/web_core's baseline
#endif

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "check/check_api.h"
#include "check/check_codes.h"
#include "memory_host.h"

namespace zp5 {
namespace {

// The parts of the last result, in the order the page numbers them.
enum Part : int {
  kOut,        ///< the output file's bytes
  kOutName,    ///< its name, as given by "OutFile="
  kStdout,     ///< what zp5 writes to standard output
  kStderr,     ///< what zp5 writes to standard error
  kCheckJson,  ///< the diagnostics and the prediction, as a JSON document
  kExplain,    ///< the prediction in words
  kSvg,        ///< the plot of the entries against their exact values
  kPartCount
};

struct LastRun {
  int status = 0;
  bool wroteOutput = false;
  std::array<std::string, kPartCount> parts;
};

LastRun last;

}  // namespace
}  // namespace zp5

extern "C" {

/// Runs zp5 over the `size` bytes at `ini` as the folder's zp5.ini and
/// returns its exit status. The console is UTF-8, as in a UTF-8 locale.
EMSCRIPTEN_KEEPALIVE int zp5_web_run(const char* ini, std::size_t size) {
  using namespace zp5;
  const std::string_view bytes(ini, size);
  MemoryFiles files;
  files.ini.emplace(bytes);
  files.cp866 = false;
  files.emptyFolder = true;  // the page's folder holds the configuration alone
  MemoryRun run = RunInMemory(std::move(files));
  last = LastRun{};
  last.status = run.status;
  last.wroteOutput = run.files.outName.has_value();
  last.parts[kOut] = std::move(run.files.out);
  last.parts[kOutName] = run.files.outName.value_or("");
  last.parts[kStdout] = std::move(run.files.stdoutText);
  last.parts[kStderr] = std::move(run.files.stderrText);
  check::CheckReport report = check::CheckConfigurationBytes("zp5.ini", bytes, true);
  last.parts[kCheckJson] = std::move(report.json);
  last.parts[kExplain] = std::move(report.explain);
  last.parts[kSvg] = std::move(report.svg);
  return last.status;
}

/// Every code of zp5-check from its table, one a line: its name, its
/// severity and its summary, a space between them.
EMSCRIPTEN_KEEPALIVE const char* zp5_web_codes() {
  static const std::string codes = [] {
    std::string text;
    for (std::size_t i = 0; i < zp5::check::kCodeCount; ++i) {
      const auto code = static_cast<zp5::check::Code>(i);
      text += zp5::check::GetCodeName(code);
      text += ' ';
      text += zp5::check::GetSeverityName(zp5::check::GetSeverity(code));
      text += ' ';
      text += zp5::check::GetCodeSummary(code);
      text += '\n';
    }
    return text;
  }();
  return codes.c_str();
}

/// 1 when the last run created an output file (even an empty one).
EMSCRIPTEN_KEEPALIVE int zp5_web_wrote_output() { return zp5::last.wroteOutput ? 1 : 0; }

/// The bytes of one part of the last result, and their number.
EMSCRIPTEN_KEEPALIVE const char* zp5_web_part(int part) {
  return part >= 0 && part < zp5::kPartCount
             ? zp5::last.parts[static_cast<std::size_t>(part)].data()
             : nullptr;
}
EMSCRIPTEN_KEEPALIVE std::size_t zp5_web_part_size(int part) {
  return part >= 0 && part < zp5::kPartCount
             ? zp5::last.parts[static_cast<std::size_t>(part)].size()
             : 0;
}

}  // extern "C"
