// The exact big-integer steps of the number conversions: the rests of
// shifts and divisions, and the final rounding to a double.
#include "big_integer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zp5 {
namespace {

constexpr uint64_t kTwoTo53 = uint64_t{1} << 53;

struct QuotientCase {
  uint64_t value;
  int n;
  uint64_t quotient;
  Rest rest;
};

TEST(BigInteger, ShiftRightClassifiesTheDroppedBits) {
  const QuotientCase cases[] = {
      {0b1011, 2, 0b10, Rest::kAboveHalf},
      {0b1010, 2, 0b10, Rest::kHalf},
      {0b1001, 2, 0b10, Rest::kBelowHalf},
      {0b1000, 2, 0b10, Rest::kZero},
      {0b1011, 0, 0b1011, Rest::kZero},
      // The half bit and the bits below it in different limbs.
      {(uint64_t{1} << 40) | (uint64_t{1} << 31), 32, 1 << 8, Rest::kHalf},
      {(uint64_t{1} << 40) | (uint64_t{1} << 31) | 1, 32, 1 << 8, Rest::kAboveHalf},
      {(uint64_t{1} << 40) | 1, 32, 1 << 8, Rest::kBelowHalf},
      // Everything dropped, the half bit beyond the value or at its top.
      {5, 70, 0, Rest::kBelowHalf},
      {uint64_t{1} << 63, 64, 0, Rest::kHalf},
      {0, 10, 0, Rest::kZero},
  };
  for (const QuotientCase& c : cases) {
    BigInteger value(c.value);
    EXPECT_EQ(value.ShiftRight(c.n), c.rest) << c.value << " >> " << c.n;
    EXPECT_EQ(value.ToUint64(), c.quotient) << c.value << " >> " << c.n;
  }
}

TEST(BigInteger, DivideByPowerOf10ClassifiesTheRemainder) {
  constexpr uint64_t kTenTo17 = 100'000'000'000'000'000;
  const QuotientCase cases[] = {
      {1250, 2, 12, Rest::kHalf},
      {1251, 2, 12, Rest::kAboveHalf},
      {1249, 2, 12, Rest::kBelowHalf},
      {1200, 2, 12, Rest::kZero},
      {7, 0, 7, Rest::kZero},
      // 10^18 takes two steps of 10^9: the first remainder counts only when
      // the second one is zero or exactly half.
      {15 * kTenTo17, 18, 1, Rest::kHalf},
      {15 * kTenTo17 + 1, 18, 1, Rest::kAboveHalf},
      {15 * kTenTo17 - 1, 18, 1, Rest::kBelowHalf},
      {10 * kTenTo17 + 1, 18, 1, Rest::kBelowHalf},
      {10 * kTenTo17, 18, 1, Rest::kZero},
  };
  for (const QuotientCase& c : cases) {
    BigInteger value(c.value);
    EXPECT_EQ(value.DivideByPowerOf10(c.n), c.rest) << c.value << " / 10^" << c.n;
    EXPECT_EQ(value.ToUint64(), c.quotient) << c.value << " / 10^" << c.n;
  }
}

TEST(BigInteger, LargePowersOf10) {
  BigInteger value(3);
  value.MultiplyByPowerOf10(300);
  EXPECT_EQ(value.BitLength(), 999);  // 3e300 lies between 2^998 and 2^999
  BigInteger copy = value;
  EXPECT_EQ(copy.DivideByPowerOf10(300), Rest::kZero);
  EXPECT_EQ(copy.ToUint64(), 3U);
  EXPECT_EQ(value.DivideByPowerOf10(301), Rest::kBelowHalf);  // 0.3
  EXPECT_EQ(value.BitLength(), 0);
}

TEST(BigInteger, ShiftsAcrossLimbsAreExact) {
  const uint64_t x = 0xfedcba9876543211;
  for (const int n : {1, 31, 32, 33, 64, 100, 1000}) {
    BigInteger value(x);
    value.ShiftLeft(n);
    EXPECT_EQ(value.BitLength(), 64 + n) << n;
    EXPECT_EQ(value.ShiftRight(n), Rest::kZero) << n;
    EXPECT_EQ(value.ToUint64(), x) << n;
  }
}

struct RoundCase {
  uint64_t value;
  int exponent2;
  bool sticky;
  double expected;
};

TEST(BigInteger, RoundsToNearestDoubleTiesToEven) {
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const RoundCase cases[] = {
      {3, -1, false, 1.5},
      {0, 5, false, 0.0},
      {kTwoTo53 + 1, 0, false, 0x1p53},             // a tie, to even: down
      {kTwoTo53 + 3, 0, false, 0x1p53 + 4},         // a tie, to even: up
      {2 * kTwoTo53 - 1, 0, false, 0x1p54},         // carries into the exponent
      {2 * kTwoTo53 + 2, 0, false, 0x1p54},         // a tie with nothing below
      {2 * kTwoTo53 + 2, 0, true, 0x1p54 + 4},      // just above the tie
      {2 * kTwoTo53 + 1, 0, true, 0x1p54},          // below the half
      {1, -1074, false, kTiny},                     // subnormals
      {1, -1075, false, 0.0},                       // half of the smallest: to even
      {3, -1075, false, 2 * kTiny},                 // 1.5 units: to even
      {3, -1076, false, kTiny},                     // 0.75 of a unit
      {kTwoTo53 - 1, -1074 - 1, false, 0x1p-1022},  // a subnormal rounding up to normal
      {kTwoTo53 - 1, 971, false, kMax},
      {kTwoTo53 - 1, 972, false, kInf},
      {2 * kTwoTo53 - 1, 970, false, kInf},  // rounds up past the largest double
  };
  for (const RoundCase& c : cases) {
    EXPECT_EQ(std::bit_cast<uint64_t>(RoundToDouble(BigInteger(c.value), c.exponent2, c.sticky)),
              std::bit_cast<uint64_t>(c.expected))
        << c.value << " * 2^" << c.exponent2 << (c.sticky ? " and a little" : "");
  }
}

}  // namespace
}  // namespace zp5
