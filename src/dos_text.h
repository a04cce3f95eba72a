// DOS text on this host: the line end the output is written with, the mark
// that ends a configuration file, and the chunk size both streams move the
// files in.
#ifndef ZP5_DOS_TEXT_H
#define ZP5_DOS_TEXT_H

#include <cstddef>
#include <string_view>

namespace zp5 {

#ifdef _WIN32  // the host's line end, which the core writes on every host it runs on (memory too)
inline constexpr std::string_view kNewline = "\r\n";
#else
inline constexpr std::string_view kNewline = "\n";
#endif

inline constexpr char kCtrlZ = '\x1a';  // DOS end-of-file mark

// Both streams move the file in chunks of this size: large enough that the
// system calls cost little next to the copying, small enough that a chunk
// stays in a core's cache while its lines are handed out.
inline constexpr std::size_t kStreamBufferSize = std::size_t{1} << 19;

// Room behind both buffers for reads and copies in whole blocks of up to 64
// bytes that run past the data.
inline constexpr std::size_t kBlockSlack = 64;

}  // namespace zp5

#endif  // ZP5_DOS_TEXT_H
