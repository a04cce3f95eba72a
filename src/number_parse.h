// Decimal text to double, as the configuration's numbers are read: the
// manner of strtod, fixed on every host and independent of the locale.
#ifndef ZP5_NUMBER_PARSE_H
#define ZP5_NUMBER_PARSE_H

#include <string_view>

namespace zp5 {

/// Only this many significant digits are used; later digits are dropped, not
/// rounded, and only move the decimal point.
inline constexpr int kSignificantDigits = 18;

/// A written exponent beyond this reads as the largest double (or as zero
/// when negative); the 80-bit extended format ends near 1.19e4932.
inline constexpr int kExtendedMaxExponent10 = 4932;

/// Parses the number at the start of `text` into `value`.
///
/// Syntax: white space, an optional sign, then a decimal mantissa (digits
/// with at most one point anywhere among them) with an optional exponent
/// (e or E, optional sign, digits); or, only right after an explicit sign,
/// the upper-case word INF or NAN. Parsing stops at the first byte that does
/// not fit. The first 18 significant digits, truncated, are converted to the
/// nearest double.
///
/// Results:
/// - no number: 0.0, or -0.0 after a minus sign ("-x" -> -0.0, "inf" -> 0.0);
/// - "+INF", "-NAN": an infinity or a NaN with that sign;
/// - too large for a double but inside the extended range: the largest
///   double of that sign ("1e400" -> 1.7976931348623157e308); nonzero but
///   too small: 0.0 of that sign;
/// - a written exponent above 4932: the largest double of the sign; below
///   -4932: zero of the sign;
/// - integer digits raising the power of ten above 4932: an infinity.
///
/// Returns false, leaving `value` alone, only when the number lies beyond
/// the extended range with a power of ten of at most 4932 (such as 2e4932):
/// the Overflow stop. Linear in the length of `text`.
bool GetNumberValue(std::string_view text, double& value);

}  // namespace zp5

#endif  // ZP5_NUMBER_PARSE_H
