// A scanned number to double: sort out the ends of the range, convert the
// kept digits exactly, by integers near 1 and by the library beyond.
#include "number_parse.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "compiler.h"
#include "double_format.h"
#include "number_stream.h"
#include "uint128.h"

namespace zp5 {

namespace {

constexpr double kLargestDouble = std::numeric_limits<double>::max();

// The largest 18-digit mantissa d for which d * 10^(4932-17) still rounds to
// a finite 80-bit extended value: the limit (2^64 - 1/2) * 2^16320 is
// 1.189731495357231765053...e4932.
constexpr uint64_t kExtendedLimitDigits = 118973149535723176;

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

// The nearest double to the text "<digits>e<exponent>" that starts at
// `text` and ends at `end`, which has room for one more byte: an infinity
// where it rounds beyond the largest double, a zero where it rounds below the
// smallest subnormal. `up` says which end a result out of range is at.
double ReadKeptDigitsText(char* text, char* end, bool up) {
#if ZP5_FP_CHARCONV
  double result = 0.0;
  const std::from_chars_result read = std::from_chars(text, end, result);
  if (read.ec == std::errc::result_out_of_range) {
    // The value is then left unspecified.
    return up ? std::numeric_limits<double>::infinity() : 0.0;
  }
  assert(read.ec == std::errc{} && read.ptr == end);
  return result;
#else
  // The C library's strtod, which rounds correctly in glibc and in musl (the
  // C library of emscripten, whose C++ library has no floating-point
  // from_chars). Its errno is not needed: the result says where it went. It
  // reads in the current locale, but the text holds no point, only digits
  // and an exponent, which every locale reads alike; zp5 never sets a locale
  // anyway, and "C" is the only one emscripten has.
  static_cast<void>(up);
  *end = '\0';
  return std::strtod(text, nullptr);
#endif
}

// Room for the kept digits written as "<18 digits>e-<3 digits>" and a NUL.
constexpr std::ptrdiff_t kKeptDigitsRoom = 20;
constexpr std::size_t kKeptDigitsTextSize = 32;

// The nearest double to digits * 10^exponent10 (ties to even), for nonzero
// digits and a value whose leading digit stands at a power of ten between
// -324 and 308; the largest double when it rounds beyond the range, and zero
// when it rounds below the smallest subnormal, each with its clamp. Beyond
// the small powers, the library converts the kept digits, written as a text.
NumberValue ConvertDecimal(uint64_t digits, int64_t exponent10) {
  assert(digits != 0 && exponent10 >= -400 && exponent10 <= 400);
  if (exponent10 >= 0 && exponent10 <= kSmallPowerOf10) {
    return {false, ConvertSmallPositivePower(digits, static_cast<int>(exponent10))};
  }
  if (exponent10 < 0 && exponent10 >= -kSmallPowerOf10) {
    return {false, ConvertSmallNegativePower(digits, static_cast<int>(-exponent10))};
  }
  char text[kKeptDigitsTextSize];
  const std::to_chars_result digitsEnd = std::to_chars(text, text + kKeptDigitsRoom, digits);
  assert(digitsEnd.ec == std::errc{});
  char* const e = digitsEnd.ptr;
  *e = 'e';
  const std::to_chars_result written = std::to_chars(e + 1, text + sizeof text - 1, exponent10);
  assert(written.ec == std::errc{});
  const double result = ReadKeptDigitsText(text, written.ptr, exponent10 > 0);
  if (std::isinf(result)) {
    return {false, kLargestDouble, NumberClamp::kToLargest};
  }
  if (result == 0.0) {
    return {false, 0.0, NumberClamp::kToZero};
  }
  return {false, result};
}

// The limits of the extended range at a leading power of ten of 4932: the
// Overflow stop above kExtendedLimitDigits, the largest double up to it.
NumberValue ConvertAtExtendedLimit(const DecimalNumber& number) {
  uint64_t scaled = number.digits;  // widened to 18 digits for the comparison
  for (int i = number.digitCount; i < kSignificantDigits; ++i) {
    scaled *= 10;
  }
  if (scaled > kExtendedLimitDigits) {
    return {true, 0.0};
  }
  return {false, kLargestDouble, NumberClamp::kToLargest};
}

// The magnitude of a number with digits, where the range's ends decide it
// or the digits are converted.
NumberValue ConvertMagnitude(const DecimalNumber& number) {
  if (number.exponent > kExtendedMaxExponent10) {
    return {false, kLargestDouble, NumberClamp::kToLargest};
  }
  if (number.digits == 0) {
    return {};
  }
  if (number.exponent < -kExtendedMaxExponent10) {
    return {false, 0.0, NumberClamp::kToZero};
  }
  const int64_t exponent10 = number.shift + number.exponent;
  const int64_t power10 = exponent10 + number.digitCount - 1;  // of the leading digit
  if (power10 > kExtendedMaxExponent10) {
    return {false, std::numeric_limits<double>::infinity()};
  }
  if (power10 == kExtendedMaxExponent10) {
    return ConvertAtExtendedLimit(number);
  }
  if (power10 > kDoubleMaxExponent10) {
    return {false, kLargestDouble, NumberClamp::kToLargest};
  }
  if (power10 < kDoubleMinExponent10) {
    return {false, 0.0, NumberClamp::kToZero};
  }
  return ConvertDecimal(number.digits, exponent10);
}

}  // namespace

NumberValue ConvertDecimalNumber(const DecimalNumber& number) {
  NumberValue result;
  if (number.word == NumberWord::kInf) {
    result.value = std::numeric_limits<double>::infinity();
  } else if (number.word == NumberWord::kNan) {
    result.value = std::numeric_limits<double>::quiet_NaN();
  } else if (number.anyDigit) {
    result = ConvertMagnitude(number);
  }
  // The sign: a negation, exact on every host.
  result.value = number.negative ? -result.value : result.value;
  return result;
}

DecimalNumber ScanNumberText(std::string_view text) {
  NumberStream stream;
  StartNumberStream(stream);
  PutNumberStream(stream, text);
  return EndNumberStream(stream);
}

bool GetNumberValue(std::string_view text, double& value) {
  const NumberValue number = ConvertDecimalNumber(ScanNumberText(text));
  if (number.overflow) {
    return false;
  }
  value = number.value;
  return true;
}

}  // namespace zp5
