// Decimal text to double, as the configuration's numbers are read: the
// manner of strtod, fixed on every host and independent of the locale.
#ifndef ZP5_NUMBER_PARSE_H
#define ZP5_NUMBER_PARSE_H

#include <cstdint>
#include <string_view>

#include "decimal_number.h"

namespace zp5 {

/// A written exponent beyond this reads as the largest double (or as zero
/// when negative); the 80-bit extended format ends near 1.19e4932.
inline constexpr int kExtendedMaxExponent10 = 4932;

/// How a finite number beyond the ends of the double range was read.
enum class NumberClamp : uint8_t {
  kNone,       ///< as written, rounded to the nearest double (or an infinity, a NaN)
  kToLargest,  ///< beyond the double range: the largest double of the sign
  kToZero,     ///< nonzero but too small: a zero of the sign
};

struct NumberValue {
  bool overflow = false;  ///< the Overflow stop: `value` is not set
  double value = 0.0;
  NumberClamp clamp = NumberClamp::kNone;
};

/// The double a scanned number stands for. The first 18 significant digits,
/// truncated, are converted to the nearest double (ties to even).
/// - no number: 0.0, or -0.0 after a minus sign ("-x" -> -0.0, "inf" -> 0.0);
/// - "+INF", "-NAN": an infinity or a NaN with that sign;
/// - too large for a double but inside the extended range: the largest
///   double of that sign, kToLargest ("1e400" -> 1.7976931348623157e308);
///   nonzero but too small: 0.0 of that sign, kToZero ("1e-400");
/// - a written exponent above 4932: the largest double of the sign,
///   kToLargest (even for "0e5000"); below -4932: zero of the sign, kToZero
///   unless the digits are zeros;
/// - integer digits raising the power of ten above 4932: an infinity of the
///   sign, with no clamp;
/// - beyond the extended range with a power of ten of at most 4932 (such as
///   2e4932): overflow, the Overflow stop.
NumberValue ConvertDecimalNumber(const DecimalNumber& number);

/// Scans the number at the start of `text`: the scanner of number_stream.h
/// over the whole text at once.
DecimalNumber ScanNumberText(std::string_view text);

/// Parses the number at the start of `text` into `value`: the scan, then the
/// conversion. Returns false, leaving `value` alone, on the Overflow stop.
/// Linear in the length of `text`.
bool GetNumberValue(std::string_view text, double& value);

}  // namespace zp5

#endif  // ZP5_NUMBER_PARSE_H
