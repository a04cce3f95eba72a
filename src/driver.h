// The run of zp5 from start to exit status, and the fixed messages.
#ifndef ZP5_DRIVER_H
#define ZP5_DRIVER_H

#include <string>

#include "host.h"
#include "program_state.h"
#include "run_events.h"

namespace zp5 {

/// Exit statuses.
enum ExitStatus : int {
  kStatusDone = 0,          ///< the output file was written completely
  kStatusNoOutFile = 1,     ///< zp5.ini cannot be opened or read, or names no output file
  kStatusOutFileFails = 2,  ///< the output cannot be opened or written
  kStatusBadRange = 3,      ///< no "minZP5=" line, a floating-point stop, or a failed read
                            ///< of zp5.ini after the output was created
};

/// What one run produced.
struct RunResult {
  int status = kStatusDone;    ///< the exit status
  bool nameRead = false;       ///< the first "OutFile=" line was read
  std::string outFileName;     ///< its value, as the run kept it
  bool outputCreated = false;  ///< the output was created (and may hold a part)
  bool rangeRead = false;      ///< "minZP5=" was read and the header comment written
  double maxZP5 = 0.0;         ///< the ends, once read (0.0 until then)
  double minZP5 = 0.0;
  FpuStop fpuStatus = FpuStop::kNone;
  int rowsWritten = 0;       ///< table rows written, 0 to 256
  bool trailerRead = false;  ///< the lines after the first "minZP5=" were copied
};

/// Makes one whole run on `host` (the current directory's zp5.ini, the
/// output it names, the console) and returns what it produced. Messages go
/// to standard output and standard error as they happen; the texts are in
/// console.h. `listener`, when given, is told what the run sees
/// (run_events.h), and once the run has stopped, the lines it did not read.
RunResult RunZP5(Host& host, RunListener* listener = nullptr);

}  // namespace zp5

#endif  // ZP5_DRIVER_H
