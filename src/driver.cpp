// The run order: name, output, leader lines, rows, trailer lines, close;
// each step with its early exit and its message.
#include "driver.h"

#include <string>

#include "config_scans.h"
#include "console.h"
#include "program_state.h"
#include "table_rows.h"

namespace zp5 {

namespace {

// A floating-point stop: what was written so far stays in the output.
int StopOnFloatingPointError(Host& host) {
  CloseDosTextIn(IniFile);
  CloseDosTextOut(fo);
  std::string message(kFloatingPointError);
  message += GetFpuStopName(FpuStatus);
  message += '.';
  PutStderrLine(host, message);
  PutStderr(host, kAbnormalTermination);
  return kStatusBadRange;
}

int StopOnWriteError(Host& host) {
  CloseDosTextIn(IniFile);
  CloseDosTextOut(fo);
  PutStderrLine(host, kCannotWriteOutput);
  return kStatusOutFileFails;
}

}  // namespace

int RunZP5(Host& host) {
  ResetProgramState(host);

  if (GetOutFileName() == 0) {
    return kStatusNoOutFile;
  }

  if (!CreateDosTextOut(fo, OutFileName, IniFileName)) {
    PutStderrLine(host, kCannotOpenOutput);
    return kStatusOutFileFails;
  }

  if (PutOutLeaderStrings() == 0) {
    if (FpuStatus != FpuStop::kNone) {
      return StopOnFloatingPointError(host);
    }
    PutStderrLine(host, kCheckParameters);
    CloseDosTextIn(IniFile);
    CloseDosTextOut(fo);  // the leader lines copied so far stay in the file
    return kStatusBadRange;
  }

  if (PutOutTableRows() == 0) {
    return StopOnFloatingPointError(host);
  }

  PutOutLastStrings();

  // A failed write or close is reported: the file is incomplete, and status
  // 0 would let a build take it for the whole table.
  if (fo.failed || !CloseDosTextOut(fo)) {
    return StopOnWriteError(host);
  }
  return kStatusDone;
}

}  // namespace zp5
