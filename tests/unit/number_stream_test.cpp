// A number read as it arrives: in parts of any size, through the bounded
// text the stream keeps, GetNumberValue must give the very result it gives
// on the whole text (the same bits, or the same Overflow refusal).
#include "number_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "number_parse.h"

namespace zp5 {
namespace {

struct Reading {
  bool accepted = false;
  uint64_t bits = 0;
  bool operator==(const Reading&) const = default;
};

constexpr double kUntouched = 12345.678;

Reading Read(std::string_view text) {
  double value = kUntouched;
  Reading reading;
  reading.accepted = GetNumberValue(text, value);
  std::memcpy(&reading.bits, &value, sizeof value);
  return reading;
}

// Streams `text` in parts whose sizes come from `sizes` in turn.
std::string StreamedText(std::string_view text, const std::vector<std::size_t>& sizes) {
  NumberStream number;
  StartNumberStream(number);
  std::size_t turn = 0;
  while (!text.empty()) {
    const std::size_t size = sizes[turn++ % sizes.size()];
    PutNumberStream(number, text.substr(0, size));
    text.remove_prefix(std::min(size, text.size()));
  }
  std::string kept;
  GetNumberStreamText(number, kept);
  return kept;
}

void ExpectSameReading(const std::string& text, const std::vector<std::size_t>& sizes) {
  const std::string kept = StreamedText(text, sizes);
  EXPECT_EQ(Read(kept), Read(text)) << "text \"" << text.substr(0, 80) << "\" (" << text.size()
                                    << " bytes), kept \"" << kept.substr(0, 80) << "\"";
  EXPECT_LE(kept.size(), 10'050U) << text.substr(0, 80);
}

TEST(NumberStream, KeepsWhatDecidesTheNumber) {
  struct Case {
    const char* text;
    const char* kept;
  };
  const Case cases[] = {
      {"  -0012.50e3\n", "-12.50e3"},
      {"+INF and more", "+INF"},
      {"-NAN\n", "-NAN"},
      {"+IN\n", ""},  // no INF: the mantissa starts at 'I'
      {"+1NF", "1"},  // the three bytes after the sign are no word
      {"-", "-"},     // no number: a negative zero
      {"inf\n", ""},  // lower case and unsigned: no number
      {"0e99999\n", "0e4933"},
      {"5e-100000\n", "5e-4933"},
      {".5\n", ".5"},
      {"0.00125\n", ".00125"},
      {"1e+\n", "1"},  // no exponent digits: the exponent is not there
      {"12e3e4\n", "12e3"},
      {"1.2.3\n", "1.2"},
      {"+ 5\n", ""},  // white space after the sign ends it
      {"1234567890123456789012\n", "1234567890123456780000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StreamedText(c.text, {1}), c.kept) << c.text;
    EXPECT_EQ(StreamedText(c.text, {1000}), c.kept) << c.text;
    EXPECT_EQ(Read(c.kept), Read(c.text)) << c.text;
  }
}

TEST(NumberStream, LongValuesReadTheSameFromTheBoundedText) {
  const std::string texts[] = {
      "0." + std::string(20'000, '0') + "1\n",
      std::string(20'000, '7') + "\n",
      std::string(20'000, '7') + "e-15000\n",
      std::string(4'933, '9') + "\n",  // just beyond the extended range: Overflow
      "1." + std::string(5'000, '3') + "e4932\n",
      "-0.000" + std::string(30, '9') + "e-300\n",
      "   \t" + std::string(100, '0') + "." + std::string(300, '0') + "42e+310\n",
  };
  for (const std::string& text : texts) {
    ExpectSameReading(text, {1});
    ExpectSameReading(text, {3, 1, 4096});
  }
  EXPECT_FALSE(Read(StreamedText(texts[3], {1})).accepted);
}

// Random texts over the bytes a number is made of, in random parts.
TEST(NumberStream, RandomTextsReadTheSameInRandomPieces) {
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
    ExpectSameReading(text, sizes);
  }
}

}  // namespace
}  // namespace zp5
