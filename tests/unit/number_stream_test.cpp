// The scanner of number texts: what it keeps of a text, and that a text read
// as it arrives, in parts of any size, gives the very number the whole text
// gives.
#include "number_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "decimal_number.h"
#include "number_parse.h"

namespace zp5 {

void PrintTo(const DecimalNumber& n, std::ostream* out) {
  *out << "{negative " << n.negative << ", word " << static_cast<int>(n.word) << ", digits "
       << n.digits << ", digitCount " << n.digitCount << ", digitsDropped " << n.digitsDropped
       << ", shift " << n.shift << ", exponent " << n.exponent << ", anyDigit " << n.anyDigit
       << ", end " << n.end << "}";
}

namespace {

// Scans `text` in parts whose sizes come from `sizes` in turn.
DecimalNumber ScanInParts(std::string_view text, const std::vector<std::size_t>& sizes) {
  NumberStream stream;
  StartNumberStream(stream);
  std::size_t turn = 0;
  while (!text.empty()) {
    const std::size_t size = sizes[turn++ % sizes.size()];
    PutNumberStream(stream, text.substr(0, size));
    text.remove_prefix(std::min(size, text.size()));
  }
  return EndNumberStream(stream);
}

// Scanned in two parts, split anywhere, and byte by byte, `text` gives what
// the whole text gives.
void ExpectSameInAnyParts(const std::string& text) {
  const DecimalNumber whole = ScanNumberText(text);
  const std::string shown = text.substr(0, 60);
  EXPECT_EQ(ScanInParts(text, {1}), whole) << shown;
  const std::size_t step = std::max<std::size_t>(1, text.size() / 50);  // long texts: 50 splits
  for (std::size_t split = 0; split <= text.size(); split += step) {
    NumberStream stream;
    StartNumberStream(stream);
    PutNumberStream(stream, std::string_view(text).substr(0, split));
    PutNumberStream(stream, std::string_view(text).substr(split));
    ASSERT_EQ(EndNumberStream(stream), whole) << shown << " split at " << split;
  }
}

struct ScanCase {
  const char* text;
  DecimalNumber expected;
};

const ScanCase kScanCases[] = {
    {"  -0012.50e3\n",
     {.negative = true,
      .digits = 1250,
      .digitCount = 4,
      .shift = -2,
      .exponent = 3,
      .anyDigit = true,
      .end = 12}},
    {"+INF and more", {.word = NumberWord::kInf, .end = 4}},
    {"-NAN\n", {.negative = true, .word = NumberWord::kNan, .end = 4}},
    {"+IN\n", {}},  // no INF: the mantissa starts at 'I', no number
    {"+1NF", {.digits = 1, .digitCount = 1, .anyDigit = true, .end = 2}},  // no word: digits
    {"-x", {.negative = true}},
    {"-.e5", {.negative = true}},  // no digit, so no exponent either
    {"inf\n", {}},                 // lower case and unsigned: no number
    {"+ 5\n", {}},                 // white space after the sign ends it
    {".5\n", {.digits = 5, .digitCount = 1, .shift = -1, .anyDigit = true, .end = 2}},
    {"5.\n", {.digits = 5, .digitCount = 1, .anyDigit = true, .end = 2}},
    {"0.00125\n", {.digits = 125, .digitCount = 3, .shift = -5, .anyDigit = true, .end = 7}},
    {"000\n", {.anyDigit = true, .end = 3}},
    {"0e99999\n", {.exponent = 99999, .anyDigit = true, .end = 7}},
    {"5e-100000\n",
     {.digits = 5, .digitCount = 1, .exponent = -100000, .anyDigit = true, .end = 9}},
    {"1e+\n", {.digits = 1, .digitCount = 1, .anyDigit = true, .end = 1}},  // no exponent digits
    {"12e3e4\n", {.digits = 12, .digitCount = 2, .exponent = 3, .anyDigit = true, .end = 4}},
    {"1.2.3\n", {.digits = 12, .digitCount = 2, .shift = -1, .anyDigit = true, .end = 3}},
    // 18 digits kept, the rest dropped: integer ones still count for the point.
    {"123456789012345678\n",
     {.digits = 123456789012345678, .digitCount = 18, .anyDigit = true, .end = 18}},
    {"1234567890123456789012\n",
     {.digits = 123456789012345678,
      .digitCount = 18,
      .digitsDropped = true,
      .shift = 4,
      .anyDigit = true,
      .end = 22}},
    {"-0.0012345678901234567899e-3",
     {.negative = true,
      .digits = 123456789012345678,
      .digitCount = 18,
      .digitsDropped = true,
      .shift = -20,
      .exponent = -3,
      .anyDigit = true,
      .end = 28}},
};

TEST(NumberStream, KeepsWhatDecidesTheNumber) {
  for (const ScanCase& c : kScanCases) {
    EXPECT_EQ(ScanNumberText(c.text), c.expected) << c.text;
    ExpectSameInAnyParts(c.text);
  }
}

TEST(NumberStream, LongValuesKeepBoundedCounts) {
  const DecimalNumber sevens = ScanNumberText(std::string(20'000, '7') + "e-15000\n");
  EXPECT_EQ(sevens.digitCount, 18);
  EXPECT_TRUE(sevens.digitsDropped);
  EXPECT_EQ(sevens.shift, 20'000 - 18);
  EXPECT_EQ(sevens.exponent, -15'000);
  EXPECT_EQ(sevens.end, 20'000 + 7U);
  // A thirty-digit exponent saturates far beyond every limit, with its sign.
  const DecimalNumber huge = ScanNumberText("1e-" + std::string(30, '9'));
  EXPECT_LT(huge.exponent, -int64_t{1'000'000'000});
  EXPECT_EQ(huge.end, 33U);

  const std::string texts[] = {
      "0." + std::string(20'000, '0') + "1\n",
      std::string(20'000, '7') + "e-15000\n",
      std::string(4'933, '9') + "\n",  // just beyond the extended range: Overflow
      "1." + std::string(5'000, '3') + "e4932\n",
      "   \t" + std::string(100, '0') + "." + std::string(300, '0') + "42e+310\n",
  };
  for (const std::string& text : texts) {
    ExpectSameInAnyParts(text);
    EXPECT_EQ(ScanInParts(text, {3, 1, 4096}), ScanNumberText(text));
  }
}

// Random texts over the bytes a number is made of, in random parts.
TEST(NumberStream, RandomTextsScanTheSameInRandomPieces) {
  std::mt19937 rng(2026);
  const std::string alphabet = "0000123456789.....eE+-  \tINFNAx\n";
  for (int round = 0; round < 20'000; ++round) {
    std::string text;
    if (rng() % 2 == 0) {
      text += "+- \t"[rng() % 4];
    }
    const std::size_t length = rng() % (round % 10 == 0 ? 400 : 40);
    for (std::size_t i = 0; i < length; ++i) {
      text += alphabet[rng() % alphabet.size()];
    }
    if (rng() % 4 == 0) {
      text += "e" + std::to_string(static_cast<int>(rng() % 12'000) - 6'000);
    }
    const std::vector<std::size_t> sizes = {1 + rng() % 5, 1 + rng() % 50};
    ASSERT_EQ(ScanInParts(text, sizes), ScanNumberText(text)) << text;
  }
}

}  // namespace
}  // namespace zp5
