// Number texts of the output: entries in decimal, exact values in the
// 10-digit general format. The same bytes on every host and in every locale.
#ifndef ZP5_NUMBER_TEXT_H
#define ZP5_NUMBER_TEXT_H

#include <cstddef>
#include <cstdint>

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

}  // namespace zp5

#endif  // ZP5_NUMBER_TEXT_H
