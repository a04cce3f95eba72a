// The three scans over zp5.ini.
#include "config_scans.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "cpu_features.h"
#include "dos_text_in.h"
#include "line_values.h"
#include "number_parse.h"
#include "number_stream.h"
#include "number_text.h"
#include "program_state.h"

namespace zp5 {

namespace {

// A line's first part is where a key is looked for: it holds the longest key.
static_assert(std::max({kOutFileKey.size(), kCStringKey.size(), kMaxKey.size(), kMinKey.size()}) ==
                  kLineStartSize,
              "a line's first part holds the longest key");

ZP5_ALWAYS_INLINE bool IsCStringLine(std::string_view line) {
  return StartsWithKey(line, kCStringKey);
}

// Copies the values of the "CString=" lines that follow, as many as can go
// in bulk, passing over the lines that isSkipped accepts.
template <class SkipTest>
void PutOutCStringRun(const SkipTest& isSkipped) {
  const auto isCString = [](std::string_view line) { return IsCStringLine(line); };
  PutDosLineValues(IniFile, kCStringKey.size(), isCString, isSkipped, fo);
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
  // The host that will create the file knows its limit.
  const std::size_t kept = fo.host->OutputNameLimit() + 1;  // with the line break, or one too many
  const auto append = [kept](std::string_view part) {
    OutFileName.append(part.substr(0, OutFileName.size() < kept ? kept - OutFileName.size() : 0));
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

// Writes the two-line header comment:
// "/*\tmaxZP5=<max>\n\tminZP5=<min> */\n".
void PutOutHeaderComment() {
  Out("/*\tmaxZP5=");
  PutOutNumber(maxZP5);
  Out("\n\tminZP5=");
  PutOutNumber(minZP5);
  Out(" */\n");
}

// The loop of the second and the third scan: copies the "CString=" lines
// from where IniFile stands and hands every other line, by its first part,
// to `other`, which reads or skips it and tells whether the scan goes on.
// The lines isSkipped accepts (seeing a whole line as it stands, or its
// first part) are ones `other` would only skip: in bulk, they are passed
// over unseen. Returns at the end of the file or where `other` stops the
// scan.
template <class OtherLine, class SkipTest>
void PutOutCStringsAround(const OtherLine& other, const SkipTest& isSkipped) {
  std::string_view start;
  bool complete = false;
  for (;;) {
    PutOutCStringRun(isSkipped);
    if (!GetDosLineStart(IniFile, start, complete)) {
      return;
    }
    if (IsCStringLine(start)) {
      PutOutCString(start, complete);
    } else if (!other(start, complete)) {
      return;
    }
  }
}

}  // namespace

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
  const auto isRangeLine = [](std::string_view start) {
    return StartsWithKey(start, kMaxKey) || StartsWithKey(start, kMinKey);
  };
  PutOutCStringsAround(
      [&Result](std::string_view start, bool complete) {
        if (StartsWithKey(start, kMaxKey)) {
          return GetRangeValue(start, complete, kMaxKey, maxZP5);
        }
        if (StartsWithKey(start, kMinKey)) {
          if (GetRangeValue(start, complete, kMinKey, minZP5)) {
            PutOutHeaderComment();
            Result = 1;
          }
          return false;
        }
        SkipDosLine(IniFile, complete);
        return true;
      },
      [&isRangeLine](std::string_view line) { return !isRangeLine(line); });
  return Result;
}

void PutOutLastStrings() {
  PutOutCStringsAround(
      [](std::string_view /*start*/, bool complete) {
        SkipDosLine(IniFile, complete);
        return true;
      },
      [](std::string_view /*line*/) { return true; });
  CloseDosTextIn(IniFile);
}

}  // namespace zp5
