// The 128-bit helper: its portable limb arithmetic against known products
// everywhere, and against the compiler's builtin type where there is one
// (both paths are compiled into this test whatever the build chooses).
#include "uint128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace zp5 {
namespace {

// Checks Uint128 arithmetic first against fixed results, then against the builtin 128-bit type
// where the compiler defines it. The fixed cases need no builtin type, so they run on every
// platform. The comparison pairs each operand with every other, builds two 128-bit values from the
// pair, and converts results through ToBuiltin so that both sides are compared as one integer.
constexpr uint64_t kAllOnes = ~uint64_t{0};

struct ProductCase {
  uint64_t a;
  uint64_t b;
  Uint128 product;
};

// Expected products list the high half first, so {1, 0} means 2^64. The cases run from a product
// that just fits the low half, (2^32 - 1)^2, to the largest possible one.
TEST(Uint128, KnownProducts) {
  const ProductCase cases[] = {
      {0, kAllOnes, {0, 0}},
      {1, kAllOnes, {0, kAllOnes}},
      {kAllOnes, kAllOnes, {kAllOnes - 1, 1}},  // (2^64 - 1)^2 = 2^128 - 2^65 + 1
      {uint64_t{1} << 63, 2, {1, 0}},
      {0xffff'ffff, 0xffff'ffff, {0, 0xffff'fffe'0000'0001}},
      {uint64_t{1} << 32, uint64_t{1} << 32, {1, 0}},
      // 10^19 * 10^19 = 10^38
      {10'000'000'000'000'000'000U,
       10'000'000'000'000'000'000U,
       {0x4b3b'4ca8'5a86'c47a, 0x098a'2240'0000'0000}},
  };
  for (const ProductCase& c : cases) {
    EXPECT_EQ(portable::Multiply(c.a, c.b), c.product) << c.a << " * " << c.b;
    EXPECT_EQ(Multiply64(c.a, c.b), c.product) << c.a << " * " << c.b;
  }
}

TEST(Uint128, ShiftsCarriesAndLeadingBits) {
  // Both halves have their top and bottom bits set, so a bit lost between halves shows. Shifting
  // left by 1 carries the low half's top bit up, giving high 2 + 1 = 3 and low 2.
  const Uint128 x{0x8000'0000'0000'0001, 0x8000'0000'0000'0001};
  EXPECT_EQ(x << 1, (Uint128{3, 2}));
  EXPECT_EQ(x >> 1, (Uint128{0x4000'0000'0000'0000, 0xc000'0000'0000'0000}));
  EXPECT_EQ(x << 64, (Uint128{0x8000'0000'0000'0001, 0}));
  EXPECT_EQ(x >> 127, Uint128{1});
  // Zero is an edge case for limb code: taking the carried bits with a shift by 64 - 0 would be
  // undefined on a 64-bit half.
  EXPECT_EQ(x << 0, x);
  EXPECT_EQ(Uint128{kAllOnes} + Uint128{1}, (Uint128{1, 0}));
  EXPECT_EQ((Uint128{1, 0}) - Uint128{1}, Uint128{kAllOnes});
  // Subtraction wraps modulo 2^128, so the borrow must run through both halves.
  EXPECT_EQ(Uint128{0} - Uint128{1}, (Uint128{kAllOnes, kAllOnes}));
  EXPECT_TRUE(Uint128{kAllOnes} < (Uint128{1, 0}));
  EXPECT_FALSE((Uint128{1, 0}) < (Uint128{0, kAllOnes}));
  EXPECT_EQ(LeadingBit(Uint128{1}), 0);
  EXPECT_EQ(LeadingBit(Uint128{kAllOnes}), 63);
  EXPECT_EQ(LeadingBit(Uint128{1, 0}), 64);
  EXPECT_EQ(LeadingBit(Uint128{1} << 127), 127);
  EXPECT_EQ(CountLeadingZeros64(1), 63);
  EXPECT_EQ(CountLeadingZeros64(kAllOnes), 0);
}

#if defined(__SIZEOF_INT128__)
ZP5_EXTENSION typedef unsigned __int128 Builtin;

// The high half is widened before the shift, since shifting a 64-bit value by 64 is undefined.
Builtin ToBuiltin(Uint128 x) { return (Builtin{x.high} << 64) | x.low; }

// Operands that meet every carry: edges of the halves and random values.
std::vector<uint64_t> Operands() {
  std::vector<uint64_t> operands = {0,
                                    1,
                                    2,
                                    0xffff'ffff,
                                    uint64_t{1} << 32,
                                    uint64_t{1} << 63,
                                    kAllOnes,
                                    kAllOnes - 1,
                                    0x8000'0000'ffff'ffff};
  // The fixed seed gives the same operands on each run, so a failure can be repeated.
  std::mt19937_64 random(128);
  for (int i = 0; i < 200; ++i) {
    // The random shift of 0 to 63 varies the bit length; unshifted values would nearly all be
    // close to 2^64.
    operands.push_back(random() >> (random() % 64));
  }
  return operands;
}

TEST(Uint128, PortablePathAgreesWithTheBuiltinType) {
  const std::vector<uint64_t> operands = Operands();
  for (uint64_t a : operands) {
    for (uint64_t b : operands) {
      // Widening one factor first keeps the full product; a plain 64-bit multiplication would drop
      // the high half.
      const Builtin product = Builtin{a} * b;
      ASSERT_EQ(ToBuiltin(portable::Multiply(a, b)), product) << a << " * " << b;
      ASSERT_EQ(ToBuiltin(Multiply64(a, b)), product) << a << " * " << b;
      // Swapping the halves makes one pair serve both positions, and a equal to b gives equal
      // values, for which Less must be false.
      const Uint128 x{a, b};
      const Uint128 y{b, a};
      ASSERT_EQ(ToBuiltin(portable::Add(x, y)), ToBuiltin(x) + ToBuiltin(y));
      ASSERT_EQ(ToBuiltin(portable::Subtract(x, y)), ToBuiltin(x) - ToBuiltin(y));
      ASSERT_EQ(portable::Less(x, y), ToBuiltin(x) < ToBuiltin(y));
      // The count stays within 0 to 127, because shifting the builtin type by 128 or more is
      // undefined. Equal operands give 0, and 0 with kAllOnes gives 127.
      const int n = static_cast<int>((a ^ b) % 128);
      ASSERT_EQ(ToBuiltin(portable::ShiftLeft(x, n)), ToBuiltin(x) << n) << n;
      ASSERT_EQ(ToBuiltin(portable::ShiftRight(x, n)), ToBuiltin(x) >> n) << n;
      ASSERT_EQ(ToBuiltin(x << n), ToBuiltin(x) << n) << n;
      ASSERT_EQ(ToBuiltin(x >> n), ToBuiltin(x) >> n) << n;
      ASSERT_EQ(ToBuiltin(x + y), ToBuiltin(x) + ToBuiltin(y));
      ASSERT_EQ(ToBuiltin(x - y), ToBuiltin(x) - ToBuiltin(y));
    }
  }
}
#endif

}  // namespace
}  // namespace zp5
