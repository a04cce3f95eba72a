// Number parsing: syntax, truncation to 18 digits, the ends of the ranges.
#include "number_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "number_text.h"

namespace zp5 {
namespace {

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

struct ParseCase {
  const char* text;
  double expected;  // compared bit for bit, so signed zeros count
};

template <std::size_t N>
void ExpectParses(const ParseCase (&cases)[N]) {
  for (const ParseCase& c : cases) {
    double value = 12345.0;
    ASSERT_TRUE(GetNumberValue(c.text, value)) << c.text;
    EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(c.expected))
        << '"' << c.text << "\" gave " << value << ", expected " << c.expected;
  }
}

TEST(NumberParse, ReadsTheStrtodSyntax) {
  const ParseCase cases[] = {
      {"100\n", 100.0}, {" 100", 100.0}, {"\t\v\f -2.5e1x", -25.0},
      {".5", 0.5},      {"5.", 5.0},     {"+0.25E+2", 25.0},
      {"1e-5", 1e-5},   {"1E3", 1000.0}, {"1e", 1.0},
      {"1e+", 1.0},     {"1e-x", 1.0},   {"2.5.5", 2.5},
      {"-0", -0.0},     {"0x10", 0.0},   {"1,5", 1.0},
      {"12abc", 12.0},  {"007", 7.0},    {"1 000", 1.0},
  };
  ExpectParses(cases);
}

TEST(NumberParse, NoNumberIsSignedZero) {
  const ParseCase cases[] = {
      {"", 0.0},   {"\n", 0.0},  {"abc", 0.0}, {".", 0.0},     {"+", 0.0},
      {"-", -0.0}, {"-x", -0.0}, {"-.", -0.0}, {" -e5", -0.0}, {"--1", -0.0},
  };
  ExpectParses(cases);
}

TEST(NumberParse, InfAndNanOnlyAfterAnExplicitSign) {
  const ParseCase cases[] = {
      {"+INF", kInf}, {"-INF\n", -kInf}, {"+INFINITY", kInf}, {"INF", 0.0},
      {"+inf", 0.0},  {"-Inf", -0.0},    {"+IN", 0.0},        {"NAN", 0.0},
  };
  ExpectParses(cases);
  for (const char* text : {"+NAN", "-NAN", "-NANxyz"}) {
    double value = 0.0;
    ASSERT_TRUE(GetNumberValue(text, value));
    EXPECT_TRUE(std::isnan(value)) << text;
    EXPECT_EQ(std::signbit(value), text[0] == '-') << text;
  }
}

TEST(NumberParse, TruncatesAfter18Digits) {
  const ParseCase cases[] = {
      // 2^53 + 1 is a tie between two doubles; the 20-digit text lies just
      // above it and would round up, but its first 18 digits are the tie.
      {"9007199254740993.0001", 9007199254740992.0},
      {"9007199254740993.01", 9007199254740994.0},
      // Dropped integer digits still count for the point.
      {"12345678901234567890123", 123456789012345678e5},
      {"99999999999999999999", 999999999999999999e2},
      // Leading zeros are not significant, before or after the point.
      {"0000000000000000000000001", 1.0},
      {"0.000000000000000000001234567890123456789", 123456789012345678e-38},
  };
  ExpectParses(cases);
}

// Digits times or over a power of ten up to 10^22, whose exact value lies so
// near a midpoint between two doubles that rounding first to 64 bits (as one
// operation on the x87 unit does) and then to 53 gives the wrong neighbour.
// The compiler converts the literals correctly.
TEST(NumberParse, SmallPowersOfTenRoundOnce) {
  const ParseCase cases[] = {
      {"-7384207040338960e12", -7384207040338960e12}, {"2680734941960354e12", 2680734941960354e12},
      {"8206760612732653e22", 8206760612732653e22},   {"1841923171934157e15", 1841923171934157e15},
      {"3197219040582210e-10", 3197219040582210e-10}, {"555.4140027769526", 555.4140027769526},
      {"7718713064361539e-11", 7718713064361539e-11},
  };
  ExpectParses(cases);
}

TEST(NumberParse, ClampsToLargestDoubleInsideTheExtendedRange) {
  const ParseCase cases[] = {
      {"1.7976931348623157e308", kMax},
      {"1.7976931348623159e308", kMax},  // would round to infinity
      {"1e309", kMax},
      {"-1e400", -kMax},
      {"1e4932", kMax},
      {"1.18973149535723176e4932", kMax},  // the last value below the limit
      {"-1.1897314953572317649e4932", -kMax},
      {"0.1e4933", kMax},
  };
  ExpectParses(cases);
}

TEST(NumberParse, OverflowsBeyondTheExtendedRange) {
  for (const char* text : {"2e4932", "-2e4932", "1.18973149535723177e4932",
                           "11897314953572317700e4913", "9.999e4932"}) {
    double value = 7.0;
    EXPECT_FALSE(GetNumberValue(text, value)) << text;
    EXPECT_EQ(value, 7.0) << "the value is left alone on the stop";
  }
}

TEST(NumberParse, WrittenExponentsBeyond4932) {
  const std::string manyIntegerDigits = "1" + std::string(5000, '0');
  const ParseCase cases[] = {
      {"1e4933", kMax},
      {"-5e99999", -kMax},
      {"1e999999999999999999999999999999", kMax},  // thirty digits
      {"1e-4933", 0.0},
      {"-1e-999999999999999999999999999999", -0.0},
      {"10e4932", kInf},  // integer digits raise the power above 4932
      {"-123e4931", -kInf},
      {manyIntegerDigits.c_str(), kInf},
  };
  ExpectParses(cases);
}

// The conversion says when the ends of the double range decided the value.
TEST(NumberParse, SaysWhereTheValueWasClamped) {
  struct ClampCase {
    const char* text;
    NumberClamp clamp;
  };
  const std::string manyIntegerDigits = "1" + std::string(5000, '0');
  const ClampCase cases[] = {
      {"1e400", NumberClamp::kToLargest},
      {"-1e400", NumberClamp::kToLargest},
      {"1.7976931348623157e308", NumberClamp::kNone},       // the largest double itself
      {"1.7976931348623159e308", NumberClamp::kToLargest},  // would round to infinity
      {"1e4932", NumberClamp::kToLargest},
      {"0e5000", NumberClamp::kToLargest},  // a written exponent above 4932
      {"1e-400", NumberClamp::kToZero},
      {"-1e-400", NumberClamp::kToZero},
      {"2.47e-324", NumberClamp::kToZero},  // rounds below the smallest subnormal
      {"2.48e-324", NumberClamp::kNone},
      {"1e-5000", NumberClamp::kToZero},
      {"0e-5000", NumberClamp::kNone},  // zero as written
      {"-x", NumberClamp::kNone},
      {"+INF", NumberClamp::kNone},
      {manyIntegerDigits.c_str(), NumberClamp::kNone},  // an infinity, as the digits say
  };
  for (const ClampCase& c : cases) {
    const NumberValue number = ConvertDecimalNumber(ScanNumberText(c.text));
    EXPECT_FALSE(number.overflow) << c.text;
    EXPECT_EQ(number.clamp, c.clamp) << c.text;
    double value = 0.0;
    ASSERT_TRUE(GetNumberValue(c.text, value));
    EXPECT_EQ(std::bit_cast<uint64_t>(number.value), std::bit_cast<uint64_t>(value)) << c.text;
  }
  EXPECT_TRUE(ConvertDecimalNumber(ScanNumberText("2e4932")).overflow);
}

TEST(NumberParse, TinyValuesRoundToSubnormalsOrZero) {
  const ParseCase cases[] = {
      {"4.9406564584124654e-324", kTiny},
      {"2.48e-324", kTiny},
      {"2.47e-324", 0.0},
      {"-1e-400", -0.0},
      {"1e-4932", 0.0},
      {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
  };
  ExpectParses(cases);
}

TEST(NumberParse, VeryLongValues) {
  const std::string zeros(1'000'000, '0');
  double value = 1.0;
  ASSERT_TRUE(GetNumberValue("0." + zeros + "1", value));
  EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(0.0));
  ASSERT_TRUE(GetNumberValue("1." + zeros + "9", value));
  EXPECT_EQ(value, 1.0);
  ASSERT_TRUE(GetNumberValue("-" + std::string(1'000'000, '7'), value));
  EXPECT_EQ(value, -kInf);
}

// A locale whose decimal separator is a comma changes neither direction.
TEST(NumberParse, IgnoresTheNumericLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  bool found = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      found = true;
      break;
    }
  }
  if (!found) {
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  double value = 0.0;
  EXPECT_TRUE(GetNumberValue("2.5", value));
  EXPECT_EQ(value, 2.5);
  EXPECT_TRUE(GetNumberValue("2,5", value));
  EXPECT_EQ(value, 2.0);
  EXPECT_TRUE(GetNumberValue("2.5e-300", value));  // beyond the small powers of ten
  EXPECT_EQ(value, 2.5e-300);
  char text[kNumberTextSize];
  EXPECT_EQ(std::string(text, GetGeneral10Text(0.390625, text)), "0.390625");
  EXPECT_EQ(std::string(text, GetGeneral10Text(-2.5e-300, text)), "-2.5e-300");
  std::setlocale(LC_ALL, before.c_str());
}

// Every double's shortest text (at most 17 digits, from the library's exact
// conversion) reads back as that double: an oracle on every host, whatever
// its C library, for every range, subnormals included.
TEST(NumberParse, ReadsBackTheShortestTextOfEveryKindOfDouble) {
  std::mt19937_64 random(17);
  for (int i = 0; i < 100'000; ++i) {
    const double x = std::bit_cast<double>(random() >> (i % 5 == 0 ? 1 + random() % 20 : 0));
    if (!std::isfinite(x)) {
      continue;
    }
    char text[64];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, x);
    ASSERT_EQ(written.ec, std::errc{});
    double value = 0.0;
    ASSERT_TRUE(GetNumberValue(std::string_view(text, written.ptr), value));
    ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(x))
        << std::string_view(text, written.ptr);
  }
}

#if defined(__GLIBC__)
// glibc's strtod rounds correctly, so for at most 18 digits inside the double
// range it must agree bit for bit.
TEST(NumberParse, AgreesWithCorrectlyRoundedStrtod) {
  std::mt19937_64 random(20261220);
  for (int i = 0; i < 200'000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 18);
    std::string text = (random() & 1) != 0 ? "-" : "";
    for (int d = 0; d < digits; ++d) {
      text += static_cast<char>('0' + random() % 10);
    }
    const auto exponent = static_cast<int>(random() % 640) - 330;
    text += "e" + std::to_string(exponent);
    const double expected = std::strtod(text.c_str(), nullptr);
    if (std::isinf(expected)) {
      continue;
    }
    double value = 0.0;
    ASSERT_TRUE(GetNumberValue(text, value));
    ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << text;
  }
}
#endif

#if defined(__GLIBC__) && LDBL_MANT_DIG >= 64
// The hardest texts to round: the first 18 digits of the exact midpoint
// between two neighbouring doubles, which a long double holds exactly and
// glibc prints exactly. Every range is met, subnormals included.
TEST(NumberParse, AgreesWithStrtodNearMidpoints) {
  std::mt19937_64 random(1221);
  for (int i = 0; i < 100'000; ++i) {
    const double x = std::bit_cast<double>(random() >> (i % 4 == 0 ? 12 : 1));
    const double next = std::nextafter(x, kInf);
    if (!std::isfinite(next)) {
      continue;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.17Le",
                  (static_cast<long double>(x) + static_cast<long double>(next)) / 2);
    const double expected = std::strtod(text, nullptr);
    double value = 0.0;
    ASSERT_TRUE(GetNumberValue(text, value));
    ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << text;
  }
}
#endif

}  // namespace
}  // namespace zp5
