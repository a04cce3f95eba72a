// Decimal and general-format number texts.
#include "number_text.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace zp5 {

namespace {

constexpr int kSmallestFixedExponent = -4;  // below it, the exponent form

// The significant digits of `x` (finite, nonzero, positive) rounded to ten,
// without trailing zeros, and the decimal exponent of the first one.
// Returns the number of digits.
int GetSignificantDigits(double x, char* digits, int& exponent10) {
  assert(std::isfinite(x) && x > 0);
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
