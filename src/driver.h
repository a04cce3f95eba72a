// The run of zp5 from start to exit status, and the fixed messages.
#ifndef ZP5_DRIVER_H
#define ZP5_DRIVER_H

#include <string_view>

#include "dos_text.h"

namespace zp5 {

/// Exit statuses.
enum ExitStatus : int {
  kStatusDone = 0,          ///< the output file was written completely
  kStatusNoOutFile = 1,     ///< zp5.ini cannot be opened or names no output file
  kStatusOutFileFails = 2,  ///< the output cannot be opened or written
  kStatusBadRange = 3,      ///< no "minZP5=" line, or a floating-point stop
};

inline constexpr std::string_view kCannotOpenOutput = "Cannot open output file.";
inline constexpr std::string_view kCannotWriteOutput = "Cannot write output file.";
inline constexpr std::string_view kCheckParameters = "Check papametrs K and maxAmpl.";
inline constexpr std::string_view kFloatingPointError = "Floating point error: ";
inline constexpr std::string_view kAbnormalTermination = "Abnormal program termination\r\n";

/// Makes one whole run in the current directory (or in gMemoryFiles) and
/// returns its exit status. Messages go to standard output and standard
/// error as they happen.
int RunZP5();

/// The same run over `files` in place of the file system and the console,
/// for tests, fuzzers and benchmarks. Returns the exit status.
int RunZP5InMemory(MemoryFiles& files);

}  // namespace zp5

#endif  // ZP5_DRIVER_H
