// The host zp5 runs on: its files and console, through the system's calls.
#ifndef ZP5_SYSTEM_HOST_H
#define ZP5_SYSTEM_HOST_H

#include <cstddef>

#include "host.h"

namespace zp5 {

/// The one host of the process. Its first call readies the process: on
/// POSIX, a closed standard descriptor (0, 1 or 2) is opened on /dev/null,
/// and SIGPIPE and SIGXFSZ are ignored, so that failed writes are reported.
Host& GetSystemHost();

/// The longest output name this system takes (its host's OutputNameLimit),
/// without readying anything: zp5-check predicts the run with it.
std::size_t GetSystemOutputNameLimit();

#ifndef _WIN32  // descriptors are POSIX's: posix_host.cpp gives it, posix_check_files.cpp uses it
/// One read(2) of up to `size` bytes from the descriptor `fd`, as a
/// ReadResult: data, the end, an interruption (EINTR, errno kept) or a
/// failure (errno kept).
ReadResult ReadDescriptor(int fd, char* buffer, std::size_t size);
#endif

}  // namespace zp5

#endif  // ZP5_SYSTEM_HOST_H
