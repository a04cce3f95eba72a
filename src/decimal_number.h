// A decimal number as it was written, before any conversion: what the
// scanner of number_stream.h reads and the conversion of number_parse.h
// turns into a double.
#ifndef ZP5_DECIMAL_NUMBER_H
#define ZP5_DECIMAL_NUMBER_H

#include <cstddef>
#include <cstdint>

namespace zp5 {

/// Only this many significant digits are used; later digits are dropped, not
/// rounded, and only move the decimal point.
inline constexpr int kSignificantDigits = 18;

/// The upper-case words that stand for a number right after an explicit sign.
enum class NumberWord : uint8_t { kNone, kInf, kNan };

/// What a number text says, in bounded size whatever its length.
/// "  -0012.50e3\n" -> negative, digits 1250, digitCount 4, shift -2,
/// exponent 3, anyDigit, end 12 (the line break).
struct DecimalNumber {
  bool negative = false;                ///< a minus sign was written
  NumberWord word = NumberWord::kNone;  ///< "+INF", "-NAN": then no digits
  uint64_t digits = 0;                  ///< the first (up to) 18 significant digits, as an integer
  int digitCount = 0;                   ///< how many significant digits `digits` holds (0..18)
  bool digitsDropped = false;           ///< more than 18 significant digits were written
  /// The decimal shift: the value is digits * 10^(shift + exponent). Dropped
  /// integer digits raise it, kept fraction digits and leading fraction zeros
  /// lower it; saturated far beyond every limit that matters.
  int64_t shift = 0;
  int64_t exponent = 0;   ///< the written exponent (0 when none), saturated
  bool anyDigit = false;  ///< any mantissa digit was seen: else there is no number
  /// The byte offset, from the start of the text, just past the last byte
  /// that belongs to the number, where strtod's end pointer would stand: 0
  /// when there is no number ("-x"), 1 for "1e+".
  std::size_t end = 0;

  bool operator==(const DecimalNumber&) const = default;
};

}  // namespace zp5

#endif  // ZP5_DECIMAL_NUMBER_H
