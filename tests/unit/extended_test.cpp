// The 64-bit-significand emulation: exact cases, and on x86 (x86-64 and i686)
// a comparison with the hardware's own 80-bit arithmetic over millions of
// rows; other targets have no such unit, and their long double is no oracle.
#include "extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace zp5 {
namespace {

uint64_t Bits(double x) { return std::bit_cast<uint64_t>(x); }

TEST(Extended, ExactSteps) {
  EXPECT_EQ(GetIncrement(256.0, 0.0), 1.0);
  EXPECT_EQ(GetIncrement(100.0, 0.0), 0.390625);
  EXPECT_EQ(GetIncrement(0.0, 100.0), -0.390625);
  EXPECT_EQ(GetFloatZP5(2, 0.390625, 0.0), 0.78125);
  EXPECT_EQ(GetFloatZP5(255, 0.390625, 0.0), 99.609375);
}

TEST(Extended, DifferenceBeyondTheDoubleRangeStaysFinite) {
  // max - min overflows a double but not the extended format.
  const double max = std::numeric_limits<double>::max();
  EXPECT_EQ(GetIncrement(max, -max), std::ldexp(max, -7));
  EXPECT_EQ(GetFloatZP5(255, max / 128, -max), max / 128 * 127);
}

TEST(Extended, RoundsTwiceWhereDoubleArithmeticRoundsOnce) {
  // 1 + 2^-53 + 2^-64 * 1.5 : in extended the sum rounds to 1 + 2^-53 + 2^-63,
  // which then rounds up to 1 + 2^-52; a single rounding would also give
  // 1 + 2^-52. The interesting case is the tie made by the first rounding:
  // 1 + 2^-53 + 2^-65 rounds to 1 + 2^-53 in extended, a tie that rounds to
  // even (1.0), while rounding once would give 1 + 2^-52.
  const double increment = std::ldexp(1.0, -53) + std::ldexp(1.0, -65);  // exact double
  EXPECT_EQ(GetFloatZP5(1, increment, 1.0), 1.0);
  EXPECT_EQ(1.0 + increment, 1.0 + DBL_EPSILON) << "double arithmetic rounds once";
}

TEST(Extended, SignedZeros) {
  EXPECT_EQ(Bits(GetIncrement(0.0, 0.0)), Bits(0.0));
  EXPECT_EQ(Bits(GetIncrement(-0.0, 0.0)), Bits(-0.0));
  EXPECT_EQ(Bits(GetIncrement(-0.0, -0.0)), Bits(0.0));
  EXPECT_EQ(Bits(GetIncrement(5.0, 5.0)), Bits(0.0));
  // 0 * a negative step is -0, and -0 + -0 stays -0.
  EXPECT_EQ(Bits(GetFloatZP5(0, -1.0, -0.0)), Bits(-0.0));
  EXPECT_EQ(Bits(GetFloatZP5(0, 1.0, -0.0)), Bits(0.0));
  EXPECT_EQ(Bits(GetFloatZP5(1, -1.0, 1.0)), Bits(0.0));
}

TEST(Extended, SubnormalSteps) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  EXPECT_EQ(GetIncrement(256 * tiny, 0.0), tiny);
  EXPECT_EQ(GetIncrement(128 * tiny, 0.0), 0.0);       // a tie, to even
  EXPECT_EQ(GetIncrement(384 * tiny, 0.0), 2 * tiny);  // a tie, to even
  EXPECT_EQ(GetIncrement(129 * tiny, 0.0), tiny);
  EXPECT_EQ(GetIncrement(DBL_MIN, 0.0), DBL_MIN / 256);
}

#if defined(__x86_64__) || defined(__i386__)
static_assert(LDBL_MANT_DIG == 64, "x86 long double is the 80-bit format");

// What the hardware gives: each operation rounded to 64 bits, the result
// stored through a volatile double.
double NativeIncrement(double max, double min) {
  const long double difference = static_cast<long double>(max) - static_cast<long double>(min);
  volatile double increment = static_cast<double>(difference / 256.0L);
  return increment;
}

double NativeFloatZP5(int16_t adr, double increment, double min) {
  const long double product = static_cast<long double>(adr) * static_cast<long double>(increment);
  volatile double value = static_cast<double>(product + static_cast<long double>(min));
  return value;
}

// A double of any sign and of a magnitude chosen from the whole range, from
// small integers and halves, or from ten-digit decimals.
double RandomEnd(std::mt19937_64& random) {
  const double sign = (random() & 1) != 0 ? -1.0 : 1.0;
  switch (random() % 6) {
    case 0:
      return sign * std::ldexp(static_cast<double>(random() >> 11),
                               static_cast<int>(random() % 2100) - 1100);
    case 1:
      return sign * static_cast<double>(random() % 600) / 2;  // halves near the table's range
    case 2:
      return sign * static_cast<double>(random() % 10'000'000'000) / 1e4;  // ten-digit decimals
    case 3:
      return sign *
             std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 60));
    case 4: {
      double x = std::bit_cast<double>(random());
      return std::isfinite(x) ? x : 0.0;
    }
    default:
      return sign * (static_cast<double>(random() % 512) + 0.5 +
                     std::ldexp(static_cast<double>(random() % 64) - 32, -50));  // near .5
  }
}

// The x87 unit rounds to the precision its control word names: 64 bits as
// Linux and mingw-w64 set it up, 53 bits under some other runtimes, where it
// is no oracle for the 64-bit rounding.
bool UnitRoundsTo64Bits() {
  volatile long double one = 1.0L;
  volatile long double epsilon = LDBL_EPSILON;  // 2^-63
  return one + epsilon != one;
}

TEST(Extended, MatchesThe80BitUnit) {
  if (!UnitRoundsTo64Bits()) {
    GTEST_SKIP() << "the x87 unit is set to round to fewer than 64 bits";
  }
  std::mt19937_64 random(256);
  constexpr int kPairs = 100'000;
  for (int pair = 0; pair < kPairs; ++pair) {
    const double min = RandomEnd(random);
    const double max = (pair % 4 == 0) ? min + RandomEnd(random) * 1e-12 : RandomEnd(random);
    if (!std::isfinite(max) || !std::isfinite(min)) {
      continue;
    }
    const double increment = GetIncrement(max, min);
    ASSERT_EQ(Bits(increment), Bits(NativeIncrement(max, min))) << "max " << max << " min " << min;
    for (int16_t adr = 0; adr < 256; ++adr) {
      ASSERT_EQ(Bits(GetFloatZP5(adr, increment, min)), Bits(NativeFloatZP5(adr, increment, min)))
          << "max " << max << " min " << min << " adr " << adr;
    }
  }
}
#endif

}  // namespace
}  // namespace zp5
