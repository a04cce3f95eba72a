// Decimal and general-format number texts.
#include "number_text.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "compiler.h"
#include "double_format.h"
#include "uint128.h"

namespace zp5 {

namespace {

constexpr int kSmallestFixedExponent = -4;  // below it, the exponent form

constexpr uint64_t kTenDigitsLow = 1'000'000'000;   // 10^9: the smallest ten-digit number
constexpr uint64_t kTenDigitsEnd = 10'000'000'000;  // 10^10: one digit too many
constexpr int kMaxExactScale = kExactPowerOf10;     // 2^53 * 10^22 < 2^127
constexpr int kLog10Of2Times2To18 = 78913;          // log10(2) * 2^18, rounded down

// How the part dropped by a division compares with half the divisor.
enum class Rest : uint8_t { kZero, kBelowHalf, kHalf, kAboveHalf };

// Classifies rest / unit, for 0 <= rest < unit.
Rest ClassifyRest(Uint128 rest, Uint128 unit) {
  if (rest == Uint128{0}) {
    return Rest::kZero;
  }
  const Uint128 other = unit - rest;  // in place of 2 * rest, which could overflow
  return rest < other ? Rest::kBelowHalf : rest == other ? Rest::kHalf : Rest::kAboveHalf;
}

// Writes x (finite, positive) in the scientific form with ten digits,
// "d.ddddddddde-kk", exactly rounded (ties to even on the binary value), and
// returns the end of the text.
char* PutScientificText(double x, char* text) {
#if ZP5_FP_CHARCONV
  const std::to_chars_result written = std::to_chars(
      text, text + kNumberTextSize, x, std::chars_format::scientific, kGeneralDigits - 1);
  assert(written.ec == std::errc{});
  return written.ptr;
#else
  // The C library's printf, exact in glibc and in musl (the C library of
  // emscripten, whose C++ library has no floating-point to_chars). Its
  // decimal point is the locale's, which the reader below skips whatever it
  // is; zp5 never sets a locale anyway, and "C" is the only one emscripten
  // has.
  const int size = std::snprintf(text, kNumberTextSize, "%.*e", kGeneralDigits - 1, x);
  assert(size > 0 && size < static_cast<int>(kNumberTextSize));
  return text + size;
#endif
}

// The ten digits of x (finite, positive, with its decimal exponent k below
// 10) from the library's exact conversion.
uint64_t GetTenDigitsFromLibrary(double x, int& exponent10) {
  char text[kNumberTextSize];
  const char* const end = PutScientificText(x, text);
  const char* p = text;
  uint64_t q = 0;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') {  // not the point
      q = q * 10 + static_cast<uint64_t>(*p - '0');
    }
  }
  const bool negative = p[1] == '-';
  int magnitude = 0;
  for (p += 2; p != end; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
  }
  exponent10 = negative ? -magnitude : magnitude;
  return q;
}

// The digits of `x` (finite, positive) rounded to ten, ties to even, as one
// integer in [10^9, 10^10), with the decimal exponent of the first digit;
// computed exactly.
// 0.390625 -> 3906250000, -1; 1234567890.5 -> 1234567890, 9.
uint64_t GetTenDigits(double x, int& exponent10) {
  assert(std::isfinite(x) && x > 0);
  const DoubleParts parts = GetDoubleParts(x);  // x = m * 2^e2
  const uint64_t m = parts.significand;
  const int e2 = parts.exponent;
  // floor(log10(x)) is this estimate or one more, since the leading bit
  // places x within a factor of two.
  const int leadingBit = e2 + 63 - CountLeadingZeros64(m);
  int k = (leadingBit * kLog10Of2Times2To18) >> 18;
  const int scale = kGeneralDigits - 1 - k;  // x * 10^scale lies in [10^9, 10^11)
  if (scale < 0 || scale > kMaxExactScale) {
    // Far from 1, rare in a table: the library's conversion.
    return GetTenDigitsFromLibrary(x, exponent10);
  }
  // Near 1: x * 10^scale = m * 5^scale * 2^(scale + e2), exactly in 128
  // bits, and floor() of it with the rest compared with one half. x is below
  // 10^10, so e2 < 0; and scaled >= 10^9 * 2^shift keeps shift below 96.
  const int shift = -e2 - scale;
  assert(shift > 0 && shift < 128);
  const Uint128 scaled = Multiply64(m, kPowersOf5[static_cast<std::size_t>(scale)]);
  const Uint128 unit = Uint128{1} << shift;
  Rest rest = ClassifyRest(scaled & (unit - Uint128{1}), unit);
  uint64_t q = (scaled >> shift).low;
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
  exponent10 = k;
  return q;
}

void PutDigitPair(uint32_t n, char* text) {
  std::memcpy(text, &kDigitPairs[2 * std::size_t{n}], 2);
}

// Writes the four digits of n < 10^4.
void PutFourDigits(uint32_t n, char* text) {
  PutDigitPair(n / 100, text);
  PutDigitPair(n % 100, text + 2);
}

// The digits are copied in blocks of this size, whatever their count: a
// fixed-size copy costs less than a counted one. Buffers leave room for it.
constexpr std::size_t kDigitBlock = 16;

// Writes all ten digits of `q` (in [10^9, 10^10)) and returns how many of
// them are significant, without the trailing zeros.
// 3906250000 -> "3906250000", 6.
int PutTenDigits(uint64_t q, char* digits) {
  constexpr uint64_t kTenTo8 = 100'000'000;
  const auto low8 = static_cast<uint32_t>(q % kTenTo8);
  PutDigitPair(static_cast<uint32_t>(q / kTenTo8), digits);
  PutFourDigits(low8 / 10'000, digits + 2);
  PutFourDigits(low8 % 10'000, digits + 6);
  int count = kGeneralDigits;
  while (digits[count - 1] == '0') {  // the first digit is never 0
    --count;
  }
  return count;
}

}  // namespace

std::size_t GetDecimalText(uint8_t n, char* text) {
  char* p = text;
  if (n >= 100) {
    *p++ = static_cast<char>('0' + n / 100);
  }
  if (n >= 10) {
    PutDigitPair(n % 100U, p);
    p += 2;
  } else {
    *p++ = static_cast<char>('0' + n);
  }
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
  char digits[kGeneralDigits + kDigitBlock];
  int exponent10 = 0;
  const int count = PutTenDigits(GetTenDigits(x, exponent10), digits);
  if (exponent10 < kSmallestFixedExponent || exponent10 >= kGeneralDigits) {
    *p++ = digits[0];
    if (count > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, kDigitBlock);
      p += count - 1;
    }
    *p++ = 'e';
    *p++ = exponent10 < 0 ? '-' : '+';
    const auto magnitude = static_cast<uint32_t>(exponent10 < 0 ? -exponent10 : exponent10);
    if (magnitude >= 100) {
      *p++ = static_cast<char>('0' + magnitude / 100);
    }
    PutDigitPair(magnitude % 100, p);
    p += 2;
  } else if (exponent10 < 0) {
    std::memcpy(p, "0.000", 5);  // "0." and the zeros before the first digit
    p += 1 - exponent10;
    std::memcpy(p, digits, kDigitBlock);
    p += count;
  } else {
    // The integer part is the first digits, trailing zeros included.
    const int integerDigits = exponent10 + 1;
    std::memcpy(p, digits, kDigitBlock);
    p += integerDigits;
    if (count > integerDigits) {
      *p++ = '.';
      std::memcpy(p, digits + integerDigits, kDigitBlock);
      p += count - integerDigits;
    }
  }
  *p = '\0';
  return static_cast<std::size_t>(p - text);
}

}  // namespace zp5
