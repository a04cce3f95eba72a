// The floating-point stops. The tool was written for a unit that traps on an
// invalid operation or an overflow; here the arithmetic detects those
// conditions itself and records them, and the driver turns them into the
// fixed messages and exit status 3.
#ifndef ZP5_FPU_STATUS_H
#define ZP5_FPU_STATUS_H

#include <cstdint>

namespace zp5 {

enum class FpuStop : uint8_t {
  kNone,      ///< no stop: the run goes on
  kOverflow,  ///< a number beyond the 80-bit extended range was parsed
  kDomain,    ///< an invalid operation: inf - inf, 0 * inf, or an entry beyond 64 bits
};

/// The stop the run has met, kNone until one happens. Once set it stays set:
/// the code that set it returns at once and the driver ends the run.
extern FpuStop FpuStatus;

/// The word the stop message names: "Overflow" or "Domain".
const char* GetFpuStopName(FpuStop stop);

}  // namespace zp5

#endif  // ZP5_FPU_STATUS_H
