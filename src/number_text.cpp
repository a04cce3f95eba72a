// Decimal and general-format number texts.
#include "number_text.h"

#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace zp5 {

namespace {

constexpr int kSmallestFixedExponent = -4;  // below it, the exponent form

__extension__ typedef unsigned __int128 Uint128;  // GCC and Clang on every target we build

constexpr int kDoubleFractionBits = 52;
constexpr int kDoubleExponentBias = 1023;
constexpr uint64_t kTenDigitsLow = 1'000'000'000;   // 10^9: the smallest ten-digit number
constexpr uint64_t kTenDigitsEnd = 10'000'000'000;  // 10^10: one digit too many
constexpr int kMaxExactScale = 22;                  // 2^53 * 10^22 < 2^128
constexpr int kMaxExactBinaryExponent = 74;         // 2^53 * 2^74 < 2^128
constexpr int kLog10Of2Times2To18 = 78913;          // log10(2) * 2^18, rounded down

// 10^0 to 10^38, the powers of ten below 2^128.
constexpr auto kPowersOf10 = [] {
  std::array<Uint128, 39> powers{};
  Uint128 p = 1;
  for (Uint128& power : powers) {
    power = p;
    p *= 10;
  }
  return powers;
}();

// How the part of a value below its integer part compares with one half.
enum class Rest : uint8_t { kZero, kBelowHalf, kHalf, kAboveHalf };

// Classifies rest / unit, for 0 <= rest < unit.
Rest ClassifyRest(Uint128 rest, Uint128 unit) {
  if (rest == 0) {
    return Rest::kZero;
  }
  const Uint128 other = unit - rest;  // in place of 2 * rest, which could overflow
  return rest < other ? Rest::kBelowHalf : rest == other ? Rest::kHalf : Rest::kAboveHalf;
}

// The digits of `x` (finite, positive) rounded to ten, ties to even, as one
// integer in [10^9, 10^10), with the decimal exponent of the first digit;
// computed exactly with 128-bit integers. Returns false, leaving both
// alone, for x below about 1e-13 or at or above 2^127, where 128 bits are
// not enough.
// 0.390625 -> 3906250000, -1; 1234567890.5 -> 1234567890, 9.
bool GetTenDigitsExactly(double x, uint64_t& digits, int& exponent10) {
  assert(std::isfinite(x) && x > 0);
  const auto bits = std::bit_cast<uint64_t>(x);
  const auto biased = static_cast<int>(bits >> kDoubleFractionBits);
  uint64_t m = bits & ((uint64_t{1} << kDoubleFractionBits) - 1);
  int e2 = 1 - kDoubleExponentBias - kDoubleFractionBits;  // x = m * 2^e2
  if (biased != 0) {
    m |= uint64_t{1} << kDoubleFractionBits;
    e2 = biased - kDoubleExponentBias - kDoubleFractionBits;
  }
  // floor(log10(x)) is this estimate or one more, since the leading bit
  // places x within a factor of two.
  const int leadingBit = e2 + 63 - std::countl_zero(m);
  int k = (leadingBit * kLog10Of2Times2To18) >> 18;
  const int scale = kGeneralDigits - 1 - k;  // x * 10^scale lies in [10^9, 10^11)
  if (scale > kMaxExactScale || e2 > kMaxExactBinaryExponent) {
    return false;
  }

  Uint128 quotient = 0;  // floor(x * 10^scale)
  Rest rest = Rest::kZero;
  if (scale >= 0) {
    const Uint128 scaled = Uint128{m} * kPowersOf10[static_cast<std::size_t>(scale)];
    if (e2 >= 0) {
      quotient = scaled << e2;
    } else {
      const int shift = -e2;  // below 98, since scaled >= 10^9 * 2^shift
      quotient = scaled >> shift;
      const Uint128 unit = Uint128{1} << shift;
      rest = ClassifyRest(scaled & (unit - 1), unit);
    }
  } else {
    // Both fit: e2 <= 74, and 10^-scale * 2^-e2 <= m / 10^9.
    const Uint128 numerator = Uint128{m} << (e2 > 0 ? e2 : 0);
    const Uint128 denominator = kPowersOf10[static_cast<std::size_t>(-scale)] << (e2 < 0 ? -e2 : 0);
    quotient = numerator / denominator;
    rest = ClassifyRest(numerator % denominator, denominator);
  }

  auto q = static_cast<uint64_t>(quotient);  // below 10^11
  if (q >= kTenDigitsEnd) {
    // The estimate was one short: the eleventh digit joins the rest.
    const uint64_t dropped = q % 10;
    q /= 10;
    ++k;
    if (dropped == 5) {
      rest = rest == Rest::kZero ? Rest::kHalf : Rest::kAboveHalf;
    } else if (dropped != 0 || rest != Rest::kZero) {
      rest = dropped < 5 ? Rest::kBelowHalf : Rest::kAboveHalf;
    }
  }
  assert(q >= kTenDigitsLow && q < kTenDigitsEnd);
  if (rest == Rest::kAboveHalf || (rest == Rest::kHalf && (q & 1) != 0)) {
    ++q;
    if (q == kTenDigitsEnd) {  // 9999999999.5 -> 1e+10
      q = kTenDigitsLow;
      ++k;
    }
  }
  digits = q;
  exponent10 = k;
  return true;
}

// Writes the ten digits of `q` without their trailing zeros; returns how
// many were written. 3906250000 -> "390625", 6.
int PutTenDigits(uint64_t q, char* digits) {
  // Two digits at a time, from a table of "00" to "99".
  static constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();
  for (int i = kGeneralDigits - 2; i >= 0; i -= 2) {
    std::memcpy(digits + i, &kDigitPairs[2 * (q % 100)], 2);
    q /= 100;
  }
  int count = kGeneralDigits;
  while (digits[count - 1] == '0') {  // the first digit is never 0
    --count;
  }
  return count;
}

// The significant digits of `x` (finite, nonzero, positive) rounded to ten,
// without trailing zeros, and the decimal exponent of the first one.
// Returns the number of digits.
int GetSignificantDigits(double x, char* digits, int& exponent10) {
  assert(std::isfinite(x) && x > 0);
  uint64_t tenDigits = 0;
  if (GetTenDigitsExactly(x, tenDigits, exponent10)) {
    return PutTenDigits(tenDigits, digits);
  }
  // Far from 1 the libstdc++ conversions are exact too, only slower.
  // For a normal double, the shortest text that reads back as x, when it has
  // at most ten digits, is also x rounded to ten digits: ten-digit neighbours
  // lie far further apart than the half unit in the last place that bounds
  // its error. A subnormal's unit is too coarse for that ("5e-324").
  char text[kNumberTextSize];
  auto result = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific);
  assert(result.ec == std::errc{});
  const char* e = static_cast<const char*>(std::memchr(text, 'e', sizeof text));
  int count = text[1] == '.' ? static_cast<int>(e - text) - 1 : 1;
  if (count > kGeneralDigits || x < std::numeric_limits<double>::min()) {
    result = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific,
                           kGeneralDigits - 1);
    assert(result.ec == std::errc{});
    e = static_cast<const char*>(std::memchr(text, 'e', sizeof text));
    count = kGeneralDigits;
  }
  digits[0] = text[0];
  if (count > 1) {
    std::memcpy(digits + 1, text + 2, static_cast<std::size_t>(count - 1));
  }
  while (count > 1 && digits[count - 1] == '0') {
    --count;
  }
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), result.ptr, exponent10);
  return count;
}

}  // namespace

std::size_t GetDecimalText(uint8_t n, char* text) {
  char* p = text;
  if (n >= 100) {
    *p++ = static_cast<char>('0' + n / 100);
  }
  if (n >= 10) {
    *p++ = static_cast<char>('0' + n / 10 % 10);
  }
  *p++ = static_cast<char>('0' + n % 10);
  *p = '\0';
  return static_cast<std::size_t>(p - text);
}

std::size_t GetGeneral10Text(double x, char* text) {
  char* p = text;
  if (std::isnan(x) || std::isinf(x)) {
    *p++ = std::signbit(x) ? '-' : '+';
    std::memcpy(p, std::isnan(x) ? "NAN" : "INF", 4);
    return 4;
  }
  if (std::signbit(x)) {
    *p++ = '-';
    x = -x;
  }
  if (x == 0.0) {
    *p++ = '0';
    *p = '\0';
    return static_cast<std::size_t>(p - text);
  }
  char digits[kGeneralDigits];
  int exponent10 = 0;
  const int count = GetSignificantDigits(x, digits, exponent10);
  if (exponent10 < kSmallestFixedExponent || exponent10 >= kGeneralDigits) {
    *p++ = digits[0];
    if (count > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, static_cast<std::size_t>(count - 1));
      p += count - 1;
    }
    *p++ = 'e';
    *p++ = exponent10 < 0 ? '-' : '+';
    const int magnitude = exponent10 < 0 ? -exponent10 : exponent10;
    if (magnitude < 10) {
      *p++ = '0';
    }
    p = std::to_chars(p, p + 4, magnitude).ptr;
  } else if (exponent10 < 0) {
    *p++ = '0';
    *p++ = '.';
    for (int i = -1; i > exponent10; --i) {
      *p++ = '0';
    }
    std::memcpy(p, digits, static_cast<std::size_t>(count));
    p += count;
  } else {
    const int integerDigits = exponent10 + 1;
    for (int i = 0; i < integerDigits; ++i) {
      *p++ = i < count ? digits[i] : '0';
    }
    if (count > integerDigits) {
      *p++ = '.';
      std::memcpy(p, digits + integerDigits, static_cast<std::size_t>(count - integerDigits));
      p += count - integerDigits;
    }
  }
  *p = '\0';
  return static_cast<std::size_t>(p - text);
}

}  // namespace zp5
