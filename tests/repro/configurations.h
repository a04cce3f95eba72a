// The seeded configurations of the reproducibility test: thousands of varied
// zp5.ini texts, the same on every target (tests/repro/repro_test.cpp hashes
// their runs; name_cases.cpp builds on them).
#ifndef ZP5_TESTS_REPRO_CONFIGURATIONS_H
#define ZP5_TESTS_REPRO_CONFIGURATIONS_H

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dos_text.h"

namespace zp5::repro {

inline constexpr std::uint64_t kSeed = 0x7a70355f72657072;  // "zp5_repr"
inline constexpr int kConfigurationCount = 3000;

// ---------------------------------------------------------------------------
// Random choices. std::mt19937_64 gives the same sequence everywhere; the
// standard distributions do not, so every mapping of its raw values is ours.
// ---------------------------------------------------------------------------

class Choices {
 public:
  explicit Choices(std::uint64_t seed) : engine_(seed) {}

  /// A number in [0, n), n > 0. The slight modulo bias does not matter here.
  std::uint64_t Below(std::uint64_t n) { return engine_() % n; }
  /// A number in [low, high].
  std::int64_t Between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(high - low) + 1));
  }
  bool Percent(unsigned percent) { return Below(100) < percent; }
  template <std::size_t N>
  const char* Pick(const char* const (&items)[N]) {
    return items[Below(N)];
  }

 private:
  std::mt19937_64 engine_;
};

inline std::string Digits(Choices& rng, std::int64_t count, bool nonZeroFirst) {
  std::string digits;
  for (std::int64_t i = 0; i < count; ++i) {
    const bool lead = i == 0 && nonZeroFirst;
    digits += static_cast<char>('0' + (lead ? 1 + rng.Below(9) : rng.Below(10)));
  }
  return digits;
}

inline std::string Sign(Choices& rng) { return rng.Pick({"", "", "-", "+", "-"}); }

// An exponent part: e-<negative> to e+<positive>, each limit included.
inline std::string Exponent(Choices& rng, std::int64_t negative, std::int64_t positive) {
  std::string text = rng.Percent(50) ? "e" : "E";
  const std::int64_t value = rng.Between(-negative, positive);
  text += value < 0 ? "-" : rng.Pick({"", "+"});
  text += std::to_string(value < 0 ? -value : value);
  return text;
}

// Mostly within the entries' 2^63 limit, sometimes anywhere in the double range.
inline std::string AnyExponent(Choices& rng) {
  return rng.Percent(85) ? Exponent(rng, 330, 15) : Exponent(rng, 330, 330);
}

// A number text of one of many shapes: integers, long fractions, exponent
// forms over the whole double range and past it, values at and beside .5,
// values beside a ten-digit rounding boundary, specials and non-numbers.
// Every draw is a statement of its own: the order in which the operands of
// one expression are evaluated is unspecified, and does differ between
// targets (with draws inside one `a + b`, aarch64 made other configurations).
inline std::string MakeNumber(Choices& rng) {
  std::string text;
  switch (rng.Below(10)) {
    case 0:  // a small integer, maybe with white space before it
      text = rng.Pick({"", "", " ", "\t", "  "});
      text += Sign(rng);
      text += std::to_string(rng.Between(0, 600));
      return text;
    case 1:  // a fixed-point number with up to 25 fraction digits
      text = Sign(rng);
      text += Digits(rng, rng.Between(0, 12), false);
      text += ".";
      text += Digits(rng, rng.Between(0, 25), false);
      return text;
    case 2:  // an exponent form anywhere in the double range
      text = Sign(rng);
      text += Digits(rng, rng.Between(1, 8), true);
      if (rng.Percent(50)) {
        text += ".";
        text += Digits(rng, rng.Between(0, 12), false);
      }
      text += AnyExponent(rng);
      return text;
    case 3:  // an integer of up to 19 digits, or an exponent at the extended range's edge
      text = Sign(rng);
      if (rng.Percent(60)) {
        return text + Digits(rng, rng.Between(1, 19), true);
      }
      text += Digits(rng, rng.Between(1, 3), true);
      text += rng.Percent(30) ? "e-" : "e";
      text += std::to_string(rng.Between(4925, 4940));
      return text;
    case 4: {  // at or just beside an exact half
      text = Sign(rng);
      text += std::to_string(rng.Between(0, 1000));
      const std::uint64_t form = rng.Below(3);
      const auto repeat = static_cast<std::size_t>(rng.Between(5, 25));
      if (form == 0) {
        return text + ".5";
      }
      if (form == 1) {
        return text + ".4" + std::string(repeat, '9');
      }
      return text + ".5" + std::string(repeat, '0') + "1";
    }
    case 5: {  // beside a ten-digit boundary: d.ddddddddd5, then 0s, 9s or more
      text = Sign(rng);
      text += Digits(rng, 1, true);
      text += ".";
      text += Digits(rng, 8, false);
      text += rng.Pick({"5", "4", "5", "9"});
      const auto repeat = static_cast<std::size_t>(rng.Between(0, 12));
      text += std::string(repeat, rng.Percent(50) ? '0' : '9');
      text += Digits(rng, rng.Between(0, 3), false);
      if (rng.Percent(60)) {
        text += Exponent(rng, 40, 17);
      }
      return text;
    }
    case 6: {  // 18 to 40 significant digits, the point anywhere
      text = Sign(rng);
      std::string digits = Digits(rng, rng.Between(18, 40), true);
      const std::int64_t last = rng.Percent(85) ? 18 : static_cast<std::int64_t>(digits.size());
      digits.insert(static_cast<std::size_t>(rng.Between(1, last)), ".");
      text += digits;
      if (rng.Percent(30)) {
        text += AnyExponent(rng);
      }
      return text;
    }
    case 7:  // beside the entries' limit 2^63 = 9223372036854775808, or below it
      text = Sign(rng);
      if (rng.Percent(50)) {
        return text + "9.22337203685477" + Digits(rng, rng.Between(0, 6), false) + "e18";
      }
      return text + Digits(rng, rng.Between(1, 18), true);
    case 8:  // specials and texts that hold no number, or only part of one
      return rng.Pick({"+INF", "-INF", "+NAN", "-NAN", "INF",    "NAN",    "inf",
                       "abc",  "",     "-",    "-0",   "+.",     ".5",     "5.",
                       "1e",   "1e+",  "0x10", "1,5",  " 12 34", "-0.0e-5"});
    default:  // a small decimal fraction
      text = Sign(rng);
      return text + "0." + Digits(rng, rng.Between(1, 6), false);
  }
}

// The decimal text of halves / 2, exact: 5 -> "2.5", -3 -> "-1.5", 4 -> "2".
inline std::string HalvesText(std::int64_t halves) {
  const std::int64_t magnitude = halves < 0 ? -halves : halves;
  return (halves < 0 ? "-" : "") + std::to_string(magnitude / 2) + (magnitude % 2 != 0 ? ".5" : "");
}

// Ends whose step is a multiple of one half, so that rows fall on exact
// halves (and on whole numbers), in every sign.
inline void MakeHalfStepRange(Choices& rng, std::string& min, std::string& max) {
  std::int64_t low = rng.Between(-1400, 1400);  // in halves
  if (rng.Percent(40)) {  // ten or eleven digits: the halves meet the value text's rounding
    low = rng.Between(2000000000, 199999999999);
    if (rng.Percent(50)) {
      low = -low;
    }
  }
  const std::int64_t span = 256 * rng.Between(-9, 9);  // in halves: the step is k/2
  min = HalvesText(low);
  max = HalvesText(low + span);
}

inline std::string MakeCString(Choices& rng) {
  static const char* const kTexts[] = {"{",
                                       "};",
                                       "static const unsigned char ZP5[256] = {",
                                       "/* table */",
                                       "\t#include <stdint.h>",
                                       "",
                                       "\xd0\xa2\xd0\xb0\xd0\xb1\xd0\xbb\xd0\xb8\xd1\x86\xd0\xb0",
                                       "maxZP5=1",
                                       "minZP5=2",
                                       "OutFile=x.c",
                                       "  spaced  "};
  std::string text = rng.Pick(kTexts);
  if (rng.Percent(10)) {
    text += std::string(static_cast<std::size_t>(rng.Between(100, 400)), 'w');
  }
  if (rng.Percent(3)) {
    text += std::string_view("nul\0byte", 8);  // copied as it stands
  }
  return "CString=" + text;
}

// Lines that are not key lines, or look almost like one.
inline std::string MakeNoise(Choices& rng) {
  return rng.Pick({"; comment", "", "[zp5]", " minZP5=3", "minzp5=4", "MAXZP5=5", "maxZP5 =6",
                   "cstring=x", "CString", "OutFile", " OutFile=y.c", "\tCString=z"});
}

struct Configuration {
  std::string text;
};

inline Configuration MakeConfiguration(Choices& rng) {
  std::vector<std::string> lines;
  auto some = [&](int most, auto make) {
    for (std::int64_t n = rng.Between(0, most); n > 0; --n) {
      lines.push_back(make(rng));
    }
  };
  some(2, MakeNoise);
  if (rng.Percent(97)) {
    std::string name = rng.Pick({"t.c", "table.h", "out/ramp.c", "t.c", "t.c"});
    if (rng.Percent(2)) {
      name = rng.Pick({"", "zp5.ini", "./zp5.ini"});
    }
    lines.push_back("OutFile=" + name);
  }
  some(2, MakeCString);
  some(2, MakeNoise);

  std::string min = MakeNumber(rng);
  std::string max = MakeNumber(rng);
  if (rng.Percent(25)) {
    MakeHalfStepRange(rng, min, max);
  } else if (rng.Percent(5)) {
    max = min;
  }
  std::int64_t maxLines = 2;  // the last one before minZP5= counts
  if (!rng.Percent(10)) {
    maxLines = rng.Percent(80) ? 1 : 0;
  }
  for (std::int64_t n = maxLines; n > 0; --n) {
    lines.push_back("maxZP5=" + (n == 1 ? max : MakeNumber(rng)));
    some(1, MakeCString);
  }
  if (rng.Percent(96)) {
    lines.push_back("minZP5=" + min);
  }
  some(3, MakeCString);
  if (rng.Percent(10)) {
    lines.push_back("minZP5=" + MakeNumber(rng));  // after the first: a plain line
  }
  some(2, MakeNoise);
  some(2, MakeCString);

  Configuration configuration;
  const bool crlf = rng.Percent(30);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    configuration.text += lines[i];
    const bool last = i + 1 == lines.size();
    if (!last || rng.Percent(80)) {
      configuration.text += crlf || rng.Percent(5) ? "\r\n" : "\n";
    }
  }
  if (rng.Percent(3) && !configuration.text.empty()) {  // a Ctrl-Z somewhere ends the file
    const std::size_t at =
        static_cast<std::size_t>(rng.Below(static_cast<std::uint64_t>(configuration.text.size())));
    configuration.text.insert(at, 1, kCtrlZ);
  }
  return configuration;
}

inline std::vector<Configuration> MakeConfigurations() {
  Choices rng(kSeed);
  std::vector<Configuration> configurations;
  for (int i = 0; i < kConfigurationCount; ++i) {
    configurations.push_back(MakeConfiguration(rng));
  }
  return configurations;
}

}  // namespace zp5::repro

#endif  // ZP5_TESTS_REPRO_CONFIGURATIONS_H
