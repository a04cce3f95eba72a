// Decimal text to double: scan, truncate to 18 digits, then convert exactly.
#include "number_parse.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "big_integer.h"

namespace zp5 {

namespace {

constexpr double kLargestDouble = std::numeric_limits<double>::max();

// The largest 18-digit mantissa d for which d * 10^(4932-17) still rounds to
// a finite 80-bit extended value: the limit (2^64 - 1/2) * 2^16320 is
// 1.189731495357231765053...e4932.
constexpr uint64_t kExtendedLimitDigits = 118973149535723176;

// A saturation point for exponents and digit counts: far beyond every limit
// that matters, far inside int64_t.
constexpr int64_t kSaturated = int64_t{1} << 40;

// Powers of ten above 308 are always too large for a double, and below -324
// always too small: those cases need no conversion.
constexpr int64_t kDoubleMaxExponent10 = 308;
constexpr int64_t kDoubleMinExponent10 = -324;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitCount(uint64_t n) {
  int count = 1;
  while (n >= 10) {
    n /= 10;
    ++count;
  }
  return count;
}

// Up to 2^53 and 10^22, digits and the power of ten are exact doubles, and
// one multiplication or division rounds correctly: the common values.
constexpr uint64_t kExactDoubleDigits = uint64_t{1} << 53;
constexpr int kExactPowerOf10 = 22;
constexpr double kExactPowersOf10[kExactPowerOf10 + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Bits the quotient of a division keeps beyond a double's 53, so that the
// division's own rest lies below the rounding bit.
constexpr int kQuotientBits = 55;

// An upper bound of n * log2(10), for 0 <= n <= 1000: 1701 / 512 is just
// above log2(10).
int GetBinaryDigitsOfPowerOf10(int n) { return ((n * 1701) >> 9) + 1; }

// The nearest double to digits * 10^exponent10 (ties to even), for nonzero
// digits and a value whose leading digit stands at a power of ten between
// -324 and 308; the largest double when it rounds beyond the range.
double ConvertDecimal(uint64_t digits, int64_t exponent10) {
  assert(digits != 0 && exponent10 >= -400 && exponent10 <= 400);
  const auto power = static_cast<int>(exponent10 < 0 ? -exponent10 : exponent10);
#if FLT_EVAL_METHOD == 0
  if (digits <= kExactDoubleDigits && power <= kExactPowerOf10) {
    const auto exact = static_cast<double>(digits);
    return exponent10 < 0 ? exact / kExactPowersOf10[power] : exact * kExactPowersOf10[power];
  }
#endif
  BigInteger value(digits);
  double result = 0.0;
  if (exponent10 >= 0) {
    value.MultiplyByPowerOf10(power);
    result = RoundToDouble(value, 0, false);
  } else {
    // digits / 10^power = floor(digits * 2^shift / 10^power) * 2^-shift plus
    // a rest, with a shift that leaves the quotient at least 55 bits.
    const int shift =
        std::max(0, kQuotientBits + GetBinaryDigitsOfPowerOf10(power) - value.BitLength());
    value.ShiftLeft(shift);
    const bool sticky = value.DivideByPowerOf10(power) != Rest::kZero;
    result = RoundToDouble(value, -shift, sticky);
  }
  return std::isinf(result) ? kLargestDouble : result;
}

}  // namespace

bool GetNumberValue(std::string_view text, double& value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && IsSpace(*p)) {
    ++p;
  }
  bool negative = false;
  bool signWritten = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    signWritten = true;
    ++p;
  }
  const double sign = negative ? -1.0 : 1.0;
  if (signWritten && end - p >= 3) {
    const std::string_view word(p, 3);
    if (word == "INF") {
      value = sign * std::numeric_limits<double>::infinity();
      return true;
    }
    if (word == "NAN") {
      value = std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
      return true;
    }
  }

  // Mantissa: value = digits * 10^shift, with at most 18 digits kept.
  uint64_t digits = 0;
  int kept = 0;
  int64_t shift = 0;
  bool anyDigit = false;
  bool pointSeen = false;
  for (; p != end; ++p) {
    if (*p == '.' && !pointSeen) {
      pointSeen = true;
      continue;
    }
    if (!IsDigit(*p)) {
      break;
    }
    anyDigit = true;
    const int digit = *p - '0';
    if (kept == 0 && digit == 0) {
      shift -= pointSeen ? 1 : 0;  // leading zeros only move the point
    } else if (kept < kSignificantDigits) {
      digits = digits * 10 + static_cast<uint64_t>(digit);
      ++kept;
      shift -= pointSeen ? 1 : 0;
    } else if (!pointSeen && shift < kSaturated) {
      ++shift;  // a dropped integer digit still counts for the point
    }
  }
  if (!anyDigit) {
    value = sign * 0.0;
    return true;
  }

  int64_t written = 0;  // the exponent as written after e or E
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool exponentNegative = false;
    if (q != end && (*q == '+' || *q == '-')) {
      exponentNegative = *q == '-';
      ++q;
    }
    if (q != end && IsDigit(*q)) {
      for (; q != end && IsDigit(*q); ++q) {
        if (written < kSaturated) {
          written = written * 10 + (*q - '0');
        }
      }
      written = exponentNegative ? -written : written;
    }
  }

  if (written > kExtendedMaxExponent10) {
    value = sign * kLargestDouble;
    return true;
  }
  if (written < -kExtendedMaxExponent10 || digits == 0) {
    value = sign * 0.0;
    return true;
  }
  const int64_t exponent10 = shift + written;
  const int64_t power10 = exponent10 + DigitCount(digits) - 1;  // of the leading digit
  if (power10 > kExtendedMaxExponent10) {
    value = sign * std::numeric_limits<double>::infinity();
    return true;
  }
  if (power10 == kExtendedMaxExponent10) {
    uint64_t scaled = digits;  // widened to 18 digits for the comparison
    for (int i = DigitCount(digits); i < kSignificantDigits; ++i) {
      scaled *= 10;
    }
    if (scaled > kExtendedLimitDigits) {
      return false;
    }
    value = sign * kLargestDouble;
    return true;
  }
  if (power10 > kDoubleMaxExponent10) {
    value = sign * kLargestDouble;
    return true;
  }
  if (power10 < kDoubleMinExponent10) {
    value = sign * 0.0;
    return true;
  }
  value = sign * ConvertDecimal(digits, exponent10);
  return true;
}

}  // namespace zp5
