// The host zp5 runs on: its files and console, through the system's calls.
#ifndef ZP5_SYSTEM_HOST_H
#define ZP5_SYSTEM_HOST_H

#include "host.h"

namespace zp5 {

/// The one host of the process.
Host& GetSystemHost();

}  // namespace zp5

#endif  // ZP5_SYSTEM_HOST_H
