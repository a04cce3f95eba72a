// Number texts of the output: entries in decimal, exact values in the
// 10-digit general format. The same bytes on every host and in every locale.
#ifndef ZP5_NUMBER_TEXT_H
#define ZP5_NUMBER_TEXT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zp5 {

/// Significant digits of the general format.
inline constexpr int kGeneralDigits = 10;

/// Room enough for any text of either function, with a terminator. The
/// buffer passed to either must have this room: GetGeneral10Text may change
/// bytes after the terminator within it.
inline constexpr std::size_t kNumberTextSize = 32;

/// Writes `n` in base 10 without sign, padding or leading zeros and returns
/// the number of characters. GetDecimalText(0) -> "0", 255 -> "255".
std::size_t GetDecimalText(uint8_t n, char* text);

/// Writes `x` as printf's "%.10g" does, and returns the number of characters:
/// at most ten significant digits, correctly rounded (ties to even on the
/// exact binary value); trailing zeros and a trailing point removed; the
/// exponent form, with a signed exponent of at least two digits, when the
/// rounded value's decimal exponent is below -4 or at least 10. Infinities
/// and NaNs are "+INF", "-INF", "+NAN", "-NAN".
/// 1.0/3 -> "0.3333333333", 0.0001 -> "0.0001", 0.00001 -> "1e-05",
/// 1.5e10 -> "1.5e+10", 9999999999.5 -> "1e+10", -0.0 -> "-0".
std::size_t GetGeneral10Text(double x, char* text);

/// "00" to "99", two characters each.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

/// Writes `n` in base 10 as std::to_chars does, without a terminator, and
/// returns the number of characters; `text` must have room for ten. Inlined
/// where WebAssembly's build would call libc++'s to_chars, whose pieces stay
/// out of line there. 0 -> "0", 4294967295 -> "4294967295".
inline std::size_t PutUnsignedText(uint32_t n, char* text) {
  const std::size_t size = n < 10           ? 1
                           : n < 100        ? 2
                           : n < 1000       ? 3
                           : n < 10000      ? 4
                           : n < 100000     ? 5
                           : n < 1000000    ? 6
                           : n < 10000000   ? 7
                           : n < 100000000  ? 8
                           : n < 1000000000 ? 9
                                            : 10;
  char* p = text + size;
  while (n >= 100) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * std::size_t{n % 100}], 2);
    n /= 100;
  }
  if (n >= 10) {
    std::memcpy(p - 2, &kDigitPairs[2 * std::size_t{n}], 2);
  } else {
    p[-1] = static_cast<char>('0' + n);
  }
  return size;
}

}  // namespace zp5

#endif  // ZP5_NUMBER_TEXT_H
