// The three scans over zp5.ini.
#include "config_scans.h"

#include "number_parse.h"
#include "number_text.h"
#include "program_state.h"

namespace zp5 {

namespace {

// "Не могу открыть файл %s" in both encodings; %s is the configuration name.
constexpr std::string_view kCannotOpenUtf8 =
    "\xd0\x9d\xd0\xb5 \xd0\xbc\xd0\xbe\xd0\xb3\xd1\x83 \xd0\xbe\xd1\x82\xd0\xba\xd1\x80\xd1\x8b"
    "\xd1\x82\xd1\x8c \xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb ";
constexpr std::string_view kCannotOpenCp866 =
    "\x8d\xa5 \xac\xae\xa3\xe3 \xae\xe2\xaa\xe0\xeb\xe2\xec \xe4\xa0\xa9\xab ";

bool StartsWith(std::string_view line, std::string_view key) {
  return line.substr(0, key.size()) == key;
}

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
  PutStdout(ConsoleUsesCp866() ? kCannotOpenCp866 : kCannotOpenUtf8);
  PutStdout(IniFileName);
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
    PutDosLineValues(IniFile, kCStringKey, fo);  // runs of "CString=" lines in bulk
    if (!GetDosLine(IniFile, line)) {
      break;
    }
    if (StartsWith(line, kCStringKey)) {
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
    PutDosLineValues(IniFile, kCStringKey, fo);  // runs of "CString=" lines in bulk
    if (!GetDosLine(IniFile, line)) {
      break;
    }
    if (StartsWith(line, kCStringKey)) {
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
