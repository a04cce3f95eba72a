// The three scans over zp5.ini.
#include "config_scans.h"

#include "console.h"
#include "line_values.h"
#include "number_parse.h"
#include "number_text.h"
#include "program_state.h"

namespace zp5 {

namespace {

// The one test of a key: byte for byte, case-sensitive, at the very start.
bool StartsWith(std::string_view line, std::string_view key) {
  return line.substr(0, key.size()) == key;
}

bool IsCStringLine(std::string_view line) { return StartsWith(line, kCStringKey); }

// Copies the values of the "CString=" lines that follow, as many as can go
// in bulk.
void PutOutCStringRun() { PutDosLineValues(IniFile, kCStringKey.size(), IsCStringLine, fo); }

// Opens zp5.ini into IniFile, printing the message when that fails.
bool OpenIniFile() {
  if (OpenDosTextIn(IniFile, IniFileName)) {
    return true;
  }
  PutCannotOpenIniMessage();
  return false;
}

// Copies the value of a "CString=" line into the output, line break included.
void PutOutCString(std::string_view line) { Out(line.substr(kCStringKey.size())); }

// Parses the value after `key` into `value`; false on the Overflow stop.
bool GetRangeValue(std::string_view line, std::string_view key, double& value) {
  tmpStr.assign(line.substr(key.size()));
  if (GetNumberValue(tmpStr, value)) {
    return true;
  }
  FpuStatus = FpuStop::kOverflow;
  return false;
}

void PutOutNumber(double x) {
  char text[kNumberTextSize];
  Out(std::string_view(text, GetGeneral10Text(x, text)));
}

}  // namespace

void PutCannotOpenIniMessage() {
  Host& host = *IniFile.host;
  PutStdout(host, host.ConsoleUsesCp866() ? kCannotOpenCp866 : kCannotOpenUtf8);
  PutStdout(host, IniFileName);
}

uint8_t GetOutFileName() {
  uint8_t Result = 0;
  if (!OpenIniFile()) {
    return Result;
  }
  std::string_view line;
  while (GetDosLine(IniFile, line)) {
    if (StartsWith(line, kOutFileKey)) {
      OutFileName.assign(line.substr(kOutFileKey.size()));
      if (!OutFileName.empty() && OutFileName.back() == '\n') {
        OutFileName.pop_back();
      }
      Result = 1;
      break;
    }
  }
  CloseDosTextIn(IniFile);
  return Result;
}

uint8_t PutOutLeaderStrings() {
  uint8_t Result = 0;
  if (!OpenIniFile()) {
    return Result;
  }
  std::string_view line;
  for (;;) {
    PutOutCStringRun();
    if (!GetDosLine(IniFile, line)) {
      break;
    }
    if (IsCStringLine(line)) {
      PutOutCString(line);
    }
    if (StartsWith(line, kMaxKey) && !GetRangeValue(line, kMaxKey, maxZP5)) {
      return Result;
    }
    if (StartsWith(line, kMinKey)) {
      if (!GetRangeValue(line, kMinKey, minZP5)) {
        return Result;
      }
      PutOutHeaderComment();
      Result = 1;
      break;
    }
  }
  return Result;
}

void PutOutLastStrings() {
  std::string_view line;
  for (;;) {
    PutOutCStringRun();
    if (!GetDosLine(IniFile, line)) {
      break;
    }
    if (IsCStringLine(line)) {
      PutOutCString(line);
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
