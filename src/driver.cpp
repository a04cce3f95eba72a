// The run order: name, output, leader lines, rows, trailer lines, close;
// each step with its early exit and its message.
#include "driver.h"

#include <string>

#include "config_scans.h"
#include "program_state.h"
#include "table_rows.h"

namespace zp5 {

namespace {

// A floating-point stop: what was written so far stays in the output.
int StopOnFloatingPointError() {
  CloseDosTextIn(IniFile);
  CloseDosTextOut(fo);
  std::string message(kFloatingPointError);
  message += GetFpuStopName(FpuStatus);
  message += '.';
  PutStderrLine(message);
  PutStderr(kAbnormalTermination);
  return kStatusBadRange;
}

int StopOnWriteError() {
  CloseDosTextIn(IniFile);
  CloseDosTextOut(fo);
  PutStderrLine(kCannotWriteOutput);
  return kStatusOutFileFails;
}

}  // namespace

int RunZP5() {
  ResetProgramState();

  if (GetOutFileName() == 0) {
    return kStatusNoOutFile;
  }

  if (!CreateDosTextOut(fo, OutFileName, IniFileName)) {
    PutStderrLine(kCannotOpenOutput);
    return kStatusOutFileFails;
  }

  if (PutOutLeaderStrings() == 0) {
    if (FpuStatus != FpuStop::kNone) {
      return StopOnFloatingPointError();
    }
    PutStderrLine(kCheckParameters);
    CloseDosTextIn(IniFile);
    CloseDosTextOut(fo);  // the leader lines copied so far stay in the file
    return kStatusBadRange;
  }

  if (PutOutTableRows() == 0) {
    return StopOnFloatingPointError();
  }

  PutOutLastStrings();

  if (fo.failed || !CloseDosTextOut(fo)) {
    return StopOnWriteError();
  }
  return kStatusDone;
}

int RunZP5InMemory(MemoryFiles& files) {
  gMemoryFiles = &files;
  const int status = RunZP5();
  gMemoryFiles = nullptr;
  return status;
}

}  // namespace zp5
