// The run order: name, output, leader lines, rows, trailer lines, close;
// each step with its early exit and its message.
#include "driver.h"

#include "config_scans.h"
#include "console.h"
#include "program_state.h"
#include "table_rows.h"

namespace zp5 {

namespace {

// Each stop closes both files before its message: the output keeps what was
// written, whatever becomes of the message.
void CloseBothStreams() {
  CloseDosTextIn(IniFile);
  CloseDosTextOut(fo);
}

// A floating-point stop: what was written so far stays in the output.
int StopOnFloatingPointError(Host& host) {
  CloseBothStreams();
  PutFloatingPointStop(host, FpuStatus == FpuStop::kOverflow ? kOverflowStop : kDomainStop);
  return kStatusBadRange;
}

// A failed read of zp5.ini: the rest of the configuration is unknown, so the
// run stops rather than take the failure for the end of the file.
int StopOnReadError(Host& host, int status) {
  CloseBothStreams();
  PutStderrLine(host, kCannotReadIni);
  return status;
}

int StopOnWriteError(Host& host) {
  CloseBothStreams();
  PutStderrLine(host, kCannotWriteOutput);
  return kStatusOutFileFails;
}

}  // namespace

int RunZP5(Host& host) {
  ResetProgramState(host);

  if (GetOutFileName() == 0) {
    if (IniFile.openFailed) {
      PutCannotOpenMessage(host, IniFileName);
    }
    return IniFile.readFailed ? StopOnReadError(host, kStatusNoOutFile) : kStatusNoOutFile;
  }

  if (!CreateDosTextOut(fo, OutFileName, IniFileName)) {
    PutStderrLine(host, kCannotOpenOutput);
    return kStatusOutFileFails;
  }

  if (PutOutLeaderStrings() == 0) {
    if (IniFile.readFailed) {
      return StopOnReadError(host, kStatusBadRange);
    }
    if (FpuStatus != FpuStop::kNone) {
      return StopOnFloatingPointError(host);
    }
    CloseBothStreams();  // the leader lines copied so far stay in the file
    if (IniFile.openFailed) {
      PutCannotOpenMessage(host, IniFileName);
    }
    PutStderrLine(host, kCheckParameters);
    return kStatusBadRange;
  }

  if (PutOutTableRows() == 0) {
    return StopOnFloatingPointError(host);
  }

  PutOutLastStrings();
  if (IniFile.readFailed) {
    return StopOnReadError(host, kStatusBadRange);
  }

  // A failed write or close is reported: the file is incomplete, and status
  // 0 would let a build take it for the whole table.
  if (fo.failed || !CloseDosTextOut(fo)) {
    return StopOnWriteError(host);
  }
  return kStatusDone;
}

}  // namespace zp5
