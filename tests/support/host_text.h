// Expected output texts as this host writes them.
#ifndef ZP5_TESTS_HOST_TEXT_H
#define ZP5_TESTS_HOST_TEXT_H

#include <string>
#include <string_view>

#include "dos_text.h"

namespace zp5 {

/// `lfText` with each "\n" written as the host's line end (CR LF on Windows).
inline std::string WithHostLineEnds(std::string_view lfText) {
  std::string host;
  for (const char c : lfText) {
    if (c == '\n') {
      host += kNewline;
    } else {
      host += c;
    }
  }
  return host;
}

}  // namespace zp5

#endif  // ZP5_TESTS_HOST_TEXT_H
