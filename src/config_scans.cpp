// The three scans over zp5.ini.
#include "config_scans.h"

#include <algorithm>
#include <string>

#include "console.h"
#include "cpu_features.h"
#include "line_values.h"
#include "number_parse.h"
#include "number_stream.h"
#include "number_text.h"
#include "program_state.h"

namespace zp5 {

namespace {

ZP5_ALWAYS_INLINE bool IsCStringLine(std::string_view line) {
  return StartsWithKey(line, kCStringKey);
}

// Copies the values of the "CString=" lines that follow, as many as can go
// in bulk.
void PutOutCStringRun() {
  const auto isCString = [](std::string_view line) { return IsCStringLine(line); };
  PutDosLineValues(IniFile, kCStringKey.size(), isCString, fo);
}

// Copies the value of a "CString=" line into the output as it arrives, line
// break included; `start` is the line's first part.
void PutOutCString(std::string_view start, bool complete) {
  Out(start.substr(kCStringKey.size()));
  std::string_view part;
  while (!complete && GetDosLinePiece(IniFile, part, complete)) {
    Out(part);
  }
}

// Parses the value after `key` into `value` as it arrives. False on a failed
// read (the value is left alone) and on the Overflow stop.
bool GetRangeValue(std::string_view start, bool complete, std::string_view key, double& value) {
  static NumberStream stream;
  StartNumberStream(stream);
  PutNumberStream(stream, start.substr(key.size()));
  std::string_view part;
  while (!complete && GetDosLinePiece(IniFile, part, complete)) {
    PutNumberStream(stream, part);
  }
  if (IniFile.readFailed) {
    return false;
  }
  const NumberValue number = ConvertDecimalNumber(EndNumberStream(stream));
  if (number.overflow) {
    FpuStatus = FpuStop::kOverflow;
    return false;
  }
  value = number.value;
  return true;
}

// Stores the value of an "OutFile=" line, without its line break, in
// OutFileName. A name longer than the system takes is kept only in part,
// one byte longer than that, so that the output guard refuses it.
void GetOutFileValue(std::string_view start, bool complete) {
  const auto append = [](std::string_view part) {
    constexpr std::size_t kKept = kOutFileNameLimit + 1;  // with the line break, or one too many
    OutFileName.append(part.substr(0, OutFileName.size() < kKept ? kKept - OutFileName.size() : 0));
  };
  OutFileName.clear();
  append(start.substr(kOutFileKey.size()));
  std::string_view part;
  while (!complete && GetDosLinePiece(IniFile, part, complete)) {
    append(part);
  }
  if (!OutFileName.empty() && OutFileName.back() == '\n') {
    OutFileName.pop_back();
  }
}

// Writes `x` in the general format, formatted in tmpStr.
void PutOutNumber(double x) {
  static_assert(kTmpStrSize >= kNumberTextSize);
  Out(std::string_view(tmpStr.data(), GetGeneral10Text(x, tmpStr.data())));
}

}  // namespace

void PutCannotOpenIniMessage(Host& host) {
  std::string message(host.ConsoleUsesCp866() ? kCannotOpenCp866 : kCannotOpenUtf8);
  message += IniFileName;
  PutStdout(host, message);
}

uint8_t GetOutFileName() {
  uint8_t Result = 0;
  if (!OpenDosTextIn(IniFile, IniFileName)) {
    return Result;
  }
  std::string_view start;
  bool complete = false;
  while (GetDosLineStart(IniFile, start, complete)) {
    if (StartsWithKey(start, kOutFileKey)) {
      GetOutFileValue(start, complete);
      Result = 1;
      break;
    }
    SkipDosLine(IniFile, complete);
  }
  if (IniFile.readFailed) {
    Result = 0;  // the name may be cut short: the run stops
  }
  CloseDosTextIn(IniFile);
  return Result;
}

uint8_t PutOutLeaderStrings() {
  uint8_t Result = 0;
  if (!OpenDosTextIn(IniFile, IniFileName)) {
    return Result;
  }
  std::string_view start;
  bool complete = false;
  for (;;) {
    PutOutCStringRun();
    if (!GetDosLineStart(IniFile, start, complete)) {
      break;
    }
    if (IsCStringLine(start)) {
      PutOutCString(start, complete);
    } else if (StartsWithKey(start, kMaxKey)) {
      if (!GetRangeValue(start, complete, kMaxKey, maxZP5)) {
        return Result;
      }
    } else if (StartsWithKey(start, kMinKey)) {
      if (!GetRangeValue(start, complete, kMinKey, minZP5)) {
        return Result;
      }
      PutOutHeaderComment();
      Result = 1;
      break;
    } else {
      SkipDosLine(IniFile, complete);
    }
  }
  return Result;
}

void PutOutLastStrings() {
  std::string_view start;
  bool complete = false;
  for (;;) {
    PutOutCStringRun();
    if (!GetDosLineStart(IniFile, start, complete)) {
      break;
    }
    if (IsCStringLine(start)) {
      PutOutCString(start, complete);
    } else {
      SkipDosLine(IniFile, complete);
    }
  }
  CloseDosTextIn(IniFile);
}

void PutOutHeaderComment() {
  Out("/*\tmaxZP5=");
  PutOutNumber(maxZP5);
  Out("\n\tminZP5=");
  PutOutNumber(minZP5);
  Out(" */\n");
}

}  // namespace zp5
