// Table entries: half-up rounding, the modulo-256 wrap and the Domain stop.
#include "table_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zp5 {
namespace {

// Feeds doubles to GetIntZP5 and compares the byte it yields, sharing one helper across the
// accepted ranges. A separate test expects false for values outside the signed 64-bit range, NaN
// and infinity, where no entry is read.
struct EntryCase {
  double x;
  int entry;
};

void ExpectEntries(std::initializer_list<EntryCase> cases) {
  for (const EntryCase& c : cases) {
    uint8_t entry = 0;
    // ASSERT leaves only this helper, so a refused value skips the remaining cases of its list.
    ASSERT_TRUE(GetIntZP5(c.x, entry)) << c.x;
    EXPECT_EQ(entry, c.entry) << "for " << c.x;
  }
}

// 2.5 giving 3 rules out half-to-even, and the double just below 2.5 must stay 2.
TEST(TableEntry, RoundsHalfUp) {
  ExpectEntries({{0.0, 0},
                 {0.390625, 0},
                 {0.5, 1},
                 {0.78125, 1},
                 {2.5, 3},
                 {3.5, 4},
                 {2.4999999999999996, 2},
                 {99.609375, 100},
                 {255.49, 255},
                 {255.0, 255}});
}

// From 256 up, the expected entry is the truncated value's low byte plus one: 300 gives 44 + 1 =
// 45, and 511.2 gives 255 + 1, which wraps to 0.
TEST(TableEntry, WrapsModulo256) {
  ExpectEntries({{255.5, 0},
                 {255.99, 0},
                 {256.0, 1},
                 {256.25, 1},
                 {300.0, 45},
                 {511.2, 0},
                 {1e18, 1},
                 {9223372036854774784.0, 1}});
}

TEST(TableEntry, NegativeValuesTruncateTowardZero) {
  ExpectEntries({{-0.0, 0},
                 {-0.3, 0},
                 {-0.7, 0},
                 {-1.7, 255},
                 {-1.0, 255},
                 {-255.0, 1},
                 {-256.5, 0},
                 {-9223372036854775808.0, 0}});
}

// 2^63 is the first double too large; -2^63 is still accepted above, so the next double below it
// is tried.
TEST(TableEntry, StopsBeyondSixtyFourBits) {
  for (double x :
       {9223372036854775808.0, -9223372036854777856.0, 1e300,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    uint8_t entry = 0;
    EXPECT_FALSE(GetIntZP5(x, entry)) << x;
  }
}

}  // namespace
}  // namespace zp5
