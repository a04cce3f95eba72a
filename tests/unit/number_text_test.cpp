// Number texts: the decimal entry and the 10-digit general format.
#include "number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zp5 {
namespace {

std::string General10(double x) {
  char text[kNumberTextSize];
  const std::size_t size = GetGeneral10Text(x, text);
  EXPECT_EQ(text[size], '\0');
  return {text, size};
}

TEST(NumberText, DecimalEntries) {
  for (int n = 0; n < 256; ++n) {
    char text[kNumberTextSize];
    const std::size_t size = GetDecimalText(static_cast<uint8_t>(n), text);
    EXPECT_EQ(std::string(text, size), std::to_string(n));
  }
}

// Each digit count's first and last number, and random ones, as
// std::to_chars writes them, with nothing written past the digits.
TEST(NumberText, UnsignedTextsAgreeWithToChars) {
  std::vector<uint32_t> values = {0, 4'294'967'295U};
  for (uint32_t power = 1; power <= 1'000'000'000U; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1});
    if (power == 1'000'000'000U) {
      break;
    }
  }
  std::mt19937 random(7);
  for (int i = 0; i < 1000; ++i) {
    values.push_back(static_cast<uint32_t>(random()) >> (random() % 32));
  }
  for (const uint32_t n : values) {
    char expected[16];
    const std::to_chars_result written = std::to_chars(expected, expected + sizeof expected, n);
    char text[16];
    std::memset(text, '#', sizeof text);
    const std::size_t size = PutUnsignedText(n, text);
    ASSERT_EQ(std::string(text, size), std::string(expected, written.ptr)) << n;
    EXPECT_EQ(text[size], '#') << n;
  }
}

struct TextCase {
  double value;
  const char* text;
};

TEST(NumberText, GeneralFormat) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  const TextCase cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {256.0, "256"},
      {0.390625, "0.390625"},
      {99.609375, "99.609375"},
      {-1.7, "-1.7"},
      {1.0 / 3, "0.3333333333"},
      {2.0 / 3, "0.6666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {0.000123456789012, "0.000123456789"},
      {1234567890.0, "1234567890"},
      {12345678901.0, "1.23456789e+10"},
      {1.5e10, "1.5e+10"},
      {9999999999.5, "1e+10"},  // rounding raises the exponent to 10
      {999999999.95, "1000000000"},
      {1e100, "1e+100"},
      {-1.25e-100, "-1.25e-100"},
      {std::numeric_limits<double>::max(), "1.797693135e+308"},
      {std::numeric_limits<double>::denorm_min(), "4.940656458e-324"},
      {kInf, "+INF"},
      {-kInf, "-INF"},
      {kNan, "+NAN"},
      {-kNan, "-NAN"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(General10(c.value), c.text) << "for " << c.value;
  }
}

TEST(NumberText, RoundsExactTiesToEven) {
  // Exact binary values whose eleventh significant digit is a final 5.
  const TextCase cases[] = {
      {1234567890.5, "1234567890"},  {1234567891.5, "1234567892"}, {123456789.25, "123456789.2"},
      {123456789.75, "123456789.8"}, {9876543212.5, "9876543212"}, {9876543213.5, "9876543214"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(General10(c.value), c.text) << "for " << c.value;
  }
}

#if defined(__GLIBC__)
// glibc's printf converts exactly; the texts must agree for every kind of
// double, including those near the ten-digit boundaries.
TEST(NumberText, AgreesWithGlibcPrintf) {
  std::mt19937_64 random(42);
  for (int i = 0; i < 300'000; ++i) {
    double x = std::bit_cast<double>(random());
    if (i % 7 == 0) {
      x = std::bit_cast<double>(random() >> (12 + random() % 50));  // subnormals
    } else if (i % 3 == 1) {
      x = std::ldexp(static_cast<double>(random() % 1'000'000'000'000),
                     -static_cast<int>(random() % 60));
    } else if (i % 3 == 2) {
      // A ten-digit decimal plus or minus half a unit in its tenth digit.
      const double base = static_cast<double>(1'000'000'000 + random() % 9'000'000'000);
      x = std::ldexp((base + ((random() & 1) != 0 ? 0.5 : -0.5)), -static_cast<int>(random() % 40));
    }
    if (std::isnan(x) || std::isinf(x)) {
      continue;
    }
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.10g", x);
    ASSERT_EQ(General10(x), expected) << "bits " << std::bit_cast<uint64_t>(x);
  }
}
#endif

}  // namespace
}  // namespace zp5
