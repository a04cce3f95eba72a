// The state every step of a zp5 run shares: file names, line buffers, the two
// streams and the numbers of the table. One set of it lives for the whole run.
#ifndef ZP5_PROGRAM_STATE_H
#define ZP5_PROGRAM_STATE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos_text_in.h"
#include "dos_text_out.h"
#include "host.h"
#include "run_events.h"

namespace zp5 {

/// The configuration file, always looked up by this bare name in the current
/// directory.
inline constexpr const char* IniFileName = "zp5.ini";

/// The scratch buffer's size.
inline constexpr std::size_t kTmpStrSize = 256;

/// The floating-point stops. The tool was written for a unit that traps on
/// an invalid operation or an overflow; here the arithmetic detects those
/// conditions itself and records them in FpuStatus, and the driver turns
/// them into the fixed messages and exit status 3.
enum class FpuStop : uint8_t {
  kNone,      ///< no stop: the run goes on
  kOverflow,  ///< a number beyond the 80-bit extended range was parsed
  kDomain,    ///< an invalid operation: inf - inf, 0 * inf, or an entry beyond 64 bits
};

/// The stop the run has met, kNone until one happens. Once set it stays set:
/// the code that set it returns at once and the driver ends the run.
extern FpuStop FpuStatus;

extern std::string OutFileName;  ///< set by GetOutFileName, opened by the driver
/// Scratch text: the numbers of the header comment, formatted. A fixed
/// buffer, so that the run needs no allocation for them.
extern std::array<char, kTmpStrSize> tmpStr;

extern DosTextIn IniFile;  ///< the configuration stream, owned by the running scan
extern DosTextOut fo;      ///< the output stream, owned by the driver

extern double minZP5;     ///< lower end of the range, 0.0 until read
extern double maxZP5;     ///< upper end of the range, 0.0 until read
extern double Increment;  ///< step between neighbouring entries
extern int16_t Adr;       ///< current table address, 0 to 255
extern double FloatZP5;   ///< exact value of the current entry
extern uint8_t IntZP5;    ///< the entry written for it, modulo 256

/// The run's listener (run_events.h), null when nobody listens: the scans
/// and the rows tell it what they see. Set by the driver for one run.
extern RunListener* Listener;

/// The shared writer: appends `StrVal` to the output stream fo unchanged
/// (NUL bytes included; each line break as the host's line end).
inline void Out(std::string_view StrVal) { PutDosText(fo, StrVal); }

/// Puts every variable back to its start value, closes both streams without
/// writing anything out, and puts both streams on `host`. A run starts with
/// it, so that runs inside one process (tests, fuzzers) do not see each
/// other's state.
void ResetProgramState(Host& host);

}  // namespace zp5

#endif  // ZP5_PROGRAM_STATE_H
