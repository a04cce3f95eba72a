// Decimal text to double: scan, truncate to 18 digits, sort out the ends of
// the range, then let the library convert the kept digits exactly.
#include "number_parse.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

#include "double_format.h"
#include "uint128.h"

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

// Powers of ten up to 10^22 = 5^22 * 2^22, with 5^22 below 2^52: the common
// values, converted with integers alone. A library's quick path for them
// multiplies or divides two doubles, which rounds twice where the host
// evaluates doubles with excess precision (the x87 unit).
constexpr int kSmallPowerOf10 = kExactPowerOf10;

int BitLength(uint64_t n) { return 64 - CountLeadingZeros64(n); }

// The nearest double to digits * 10^power (ties to even), for nonzero digits
// below 10^18 and 0 <= power <= 22: the product is exact in 128 bits.
double ConvertSmallPositivePower(uint64_t digits, int power) {
  const Uint128 product = Multiply64(digits, kPowersOf5[static_cast<std::size_t>(power)]);
  const int drop = LeadingBit(product) + 1 - kDoubleSignificandBits;
  if (drop <= 0) {
    return MakeDouble(false, product.low << -drop, drop + power);
  }
  return MakeDouble(false, ShiftRightRoundedToEven(product, drop).low, drop + power);
}

// The nearest double to digits / 10^power (ties to even), for nonzero digits
// below 10^18 and 0 < power <= 22: digits * 2^shift / 5^power by long
// division in steps of 11 bits, so that the rest, below 5^22 < 2^52, shifted
// stays below 2^63; the quotient gets 55 to 57 bits and a sticky bit for the
// rest, which lies below its rounding bit.
double ConvertSmallNegativePower(uint64_t digits, int power) {
  constexpr int kStepBits = 11;
  constexpr int kQuotientBits = kDoubleSignificandBits + 3;
  const uint64_t divisor = kPowersOf5[static_cast<std::size_t>(power)];
  int shift = kQuotientBits + BitLength(divisor) - BitLength(digits);
  shift = shift > 0 ? shift : 0;
  uint64_t quotient = digits / divisor;
  uint64_t rest = digits % divisor;
  for (int left = shift; left > 0; left -= kStepBits) {
    const int step = left < kStepBits ? left : kStepBits;
    rest <<= step;
    quotient = (quotient << step) | (rest / divisor);
    rest %= divisor;
  }
  // quotient * 2^(-shift - power), with rest/divisor below its last bit.
  const uint64_t withSticky = (quotient << 1) | (rest != 0 ? 1 : 0);
  const int drop = BitLength(withSticky) - kDoubleSignificandBits;
  return MakeDouble(false, ShiftRightRoundedToEven(withSticky, drop), drop - 1 - shift - power);
}

// Room for the kept digits written as "<18 digits>e-<3 digits>".
constexpr std::ptrdiff_t kKeptDigitsRoom = 20;
constexpr std::size_t kCanonicalTextSize = 32;

// The nearest double to digits * 10^exponent10 (ties to even), for nonzero
// digits and a value whose leading digit stands at a power of ten between
// -324 and 308; the largest double when it rounds beyond the range, and zero
// when it rounds below the smallest subnormal. Beyond the small powers, the
// library converts the kept digits, written as a canonical text.
double ConvertDecimal(uint64_t digits, int64_t exponent10) {
  assert(digits != 0 && exponent10 >= -400 && exponent10 <= 400);
  if (exponent10 >= 0 && exponent10 <= kSmallPowerOf10) {
    return ConvertSmallPositivePower(digits, static_cast<int>(exponent10));
  }
  if (exponent10 < 0 && exponent10 >= -kSmallPowerOf10) {
    return ConvertSmallNegativePower(digits, static_cast<int>(-exponent10));
  }
  char text[kCanonicalTextSize];
  const std::to_chars_result digitsEnd = std::to_chars(text, text + kKeptDigitsRoom, digits);
  assert(digitsEnd.ec == std::errc{});
  char* const e = digitsEnd.ptr;
  *e = 'e';
  const std::to_chars_result written = std::to_chars(e + 1, text + sizeof text, exponent10);
  assert(written.ec == std::errc{});
  double result = 0.0;
  const std::from_chars_result read = std::from_chars(text, written.ptr, result);
  if (read.ec == std::errc::result_out_of_range) {
    // Beyond the range at either end; the value is then left unspecified.
    return exponent10 > 0 ? kLargestDouble : 0.0;
  }
  assert(read.ec == std::errc{} && read.ptr == written.ptr);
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
  // The magnitude with the sign: a negation, exact on every host.
  const auto withSign = [negative](double magnitude) { return negative ? -magnitude : magnitude; };
  if (signWritten && end - p >= 3) {
    const std::string_view word(p, 3);
    if (word == "INF") {
      value = withSign(std::numeric_limits<double>::infinity());
      return true;
    }
    if (word == "NAN") {
      value = withSign(std::numeric_limits<double>::quiet_NaN());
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
    value = withSign(0.0);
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
    value = withSign(kLargestDouble);
    return true;
  }
  if (written < -kExtendedMaxExponent10 || digits == 0) {
    value = withSign(0.0);
    return true;
  }
  const int64_t exponent10 = shift + written;
  const int64_t power10 = exponent10 + DigitCount(digits) - 1;  // of the leading digit
  if (power10 > kExtendedMaxExponent10) {
    value = withSign(std::numeric_limits<double>::infinity());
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
    value = withSign(kLargestDouble);
    return true;
  }
  if (power10 > kDoubleMaxExponent10) {
    value = withSign(kLargestDouble);
    return true;
  }
  if (power10 < kDoubleMinExponent10) {
    value = withSign(0.0);
    return true;
  }
  value = withSign(ConvertDecimal(digits, exponent10));
  return true;
}

}  // namespace zp5
