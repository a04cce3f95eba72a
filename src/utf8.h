// UTF-8 as the messages need it: what reaches a terminal, zp5-check's JSON
// strings and the plot's title keep the valid sequences of a
// configuration's bytes as they stand, and stand in for the rest.
#ifndef ZP5_UTF8_H
#define ZP5_UTF8_H

#include <cstddef>
#include <string_view>

namespace zp5 {

/// The length of the valid UTF-8 sequence at the start of `text` (shortest
/// form only, no surrogate, nothing above U+10FFFF), or 0 when there is none
/// or `text` is empty. "\xc3\xa4x" -> 2, "a" -> 1, "\xc0\xaf" -> 0 (an
/// overlong '/'), "\xed\xa0\x80" -> 0 (a surrogate), "\xe2\x82" -> 0.
inline std::size_t GetUtf8Length(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  // The range of the second byte; later ones are 0x80 to 0xbf.
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (lead < 0x80) {
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    low = lead == 0xe0 ? 0xa0 : 0x80;   // no overlong form
    high = lead == 0xed ? 0x9f : 0xbf;  // no surrogate
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    low = lead == 0xf0 ? 0x90 : 0x80;   // no overlong form
    high = lead == 0xf4 ? 0x8f : 0xbf;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xbf)) {
      return 0;
    }
  }
  return length;
}

}  // namespace zp5

#endif  // ZP5_UTF8_H
