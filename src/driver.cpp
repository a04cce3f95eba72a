// The run order: name, output, leader lines, rows, trailer lines, close;
// each step with its early exit and its message.
#include "driver.h"

#include <string_view>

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

// The stop of a run: its status, and the last fixed message it wrote.
struct Stop {
  int status = kStatusDone;
  std::string_view message;
};

// A floating-point stop: what was written so far stays in the output.
Stop StopOnFloatingPointError(Host& host) {
  CloseBothStreams();
  const std::string_view stop = FpuStatus == FpuStop::kOverflow ? kOverflowStop : kDomainStop;
  PutFloatingPointStop(host, stop);
  return {kStatusBadRange, stop};
}

// A failed read of zp5.ini: the rest of the configuration is unknown, so the
// run stops rather than take the failure for the end of the file.
Stop StopOnReadError(Host& host, int status) {
  CloseBothStreams();
  PutStderrLine(host, kCannotReadIni);
  return {status, kCannotReadIni};
}

Stop StopOnWriteError(Host& host) {
  CloseBothStreams();
  PutStderrLine(host, kCannotWriteOutput);
  return {kStatusOutFileFails, kCannotWriteOutput};
}

// The run order, filling in `result` as it goes.
Stop Run(Host& host, RunResult& result) {
  result.nameRead = GetOutFileName() != 0;
  if (!result.nameRead) {
    if (IniFile.openFailed) {
      PutCannotOpenMessage(host, IniFileName);
    }
    return IniFile.readFailed ? StopOnReadError(host, kStatusNoOutFile)
                              : Stop{kStatusNoOutFile, IniFile.openFailed ? kCannotOpenUtf8 : ""};
  }

  if (!CreateDosTextOut(fo, OutFileName, IniFileName)) {
    PutStderrLine(host, kCannotOpenOutput);
    return {kStatusOutFileFails, kCannotOpenOutput};
  }
  result.outputCreated = true;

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
    return {kStatusBadRange, kCheckParameters};
  }
  result.rangeRead = true;

  if (PutOutTableRows() == 0) {
    return StopOnFloatingPointError(host);
  }

  PutOutLastStrings();
  if (IniFile.readFailed) {
    return StopOnReadError(host, kStatusBadRange);
  }
  result.trailerRead = true;

  // A failed write or close is reported: the file is incomplete, and status
  // 0 would let a build take it for the whole table.
  if (fo.failed || !CloseDosTextOut(fo)) {
    return StopOnWriteError(host);
  }
  return {};
}

}  // namespace

RunResult RunZP5(Host& host, RunListener* listener) {
  ResetProgramState(host);
  Listener = listener;
  RunResult result;
  const Stop stop = Run(host, result);
  result.status = stop.status;
  result.outFileName = OutFileName;
  result.maxZP5 = maxZP5;
  result.minZP5 = minZP5;
  result.fpuStatus = FpuStatus;
  // The rows written: all of them, or those before the row that stopped.
  result.rowsWritten = FpuStatus == FpuStop::kDomain ? Adr : (result.rangeRead ? kTableRows : 0);
  if (listener != nullptr) {
    listener->OnStop({stop.status, stop.message});
    TellRestOfConfig();
    Listener = nullptr;
  }
  return result;
}

}  // namespace zp5
