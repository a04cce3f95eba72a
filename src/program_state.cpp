// The program state and the shared writer.
#include "program_state.h"

namespace zp5 {

std::string OutFileName;
std::array<char, kTmpStrSize> tmpStr{};
DosTextIn IniFile;
DosTextOut fo;
double minZP5 = 0.0;
double maxZP5 = 0.0;
double Increment = 0.0;
int16_t Adr = 0;
double FloatZP5 = 0.0;
uint8_t IntZP5 = 0;
FpuStop FpuStatus = FpuStop::kNone;
RunListener* Listener = nullptr;

void ResetProgramState(Host& host) {
  // Streams an earlier run left open are forgotten, not closed: their host
  // may be gone. A host closes what it still holds when it opens again.
  IniFile.isOpen = false;
  CloseDosTextIn(IniFile);
  IniFile.openFailed = false;
  IniFile.readFailed = false;
  DropDosTextOut(fo);
  IniFile.host = &host;
  fo.host = &host;
  OutFileName.clear();
  tmpStr.fill(0);
  minZP5 = maxZP5 = Increment = FloatZP5 = 0.0;
  Adr = 0;
  IntZP5 = 0;
  FpuStatus = FpuStop::kNone;
  Listener = nullptr;
}

}  // namespace zp5
