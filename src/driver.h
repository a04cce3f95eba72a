// The run of zp5 from start to exit status, and the fixed messages.
#ifndef ZP5_DRIVER_H
#define ZP5_DRIVER_H

#include "host.h"

namespace zp5 {

/// Exit statuses.
enum ExitStatus : int {
  kStatusDone = 0,          ///< the output file was written completely
  kStatusNoOutFile = 1,     ///< zp5.ini cannot be opened or read, or names no output file
  kStatusOutFileFails = 2,  ///< the output cannot be opened or written
  kStatusBadRange = 3,      ///< no "minZP5=" line, a floating-point stop, or a failed read
                            ///< of zp5.ini after the output was created
};

/// Makes one whole run on `host` (the current directory's zp5.ini, the
/// output it names, the console) and returns its exit status. Messages go
/// to standard output and standard error as they happen; the texts are in
/// console.h.
int RunZP5(Host& host);

}  // namespace zp5

#endif  // ZP5_DRIVER_H
