// The same bytes on every target: a seeded generator makes thousands of varied
// configurations, each is run in memory, and a hash of what the run produced
// (status, messages, output name and bytes) is compared with the hash the
// native x86-64 Linux build committed in hashes.inc. A difference names the
// configuration by its index and shows its text.
//
// After a deliberate change of behaviour (or of the generator), rewrite the
// hashes with the native build and review the diff:
//   ZP5_REPRO_WRITE=tests/repro/hashes.inc build/dev/tests/zp5_repro_tests
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "check/check_input.h"
#include "config_scans.h"
#include "driver.h"
#include "memory_host.h"
#include "run_events.h"

namespace zp5 {
namespace {

constexpr std::uint64_t kSeed = 0x7a70355f72657072;  // "zp5_repr"
constexpr int kConfigurationCount = 3000;
constexpr int kMaxReportedDifferences = 10;

const std::uint64_t kCommittedHashes[] = {
#include "hashes.inc"
};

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

std::string Digits(Choices& rng, std::int64_t count, bool nonZeroFirst) {
  std::string digits;
  for (std::int64_t i = 0; i < count; ++i) {
    const bool lead = i == 0 && nonZeroFirst;
    digits += static_cast<char>('0' + (lead ? 1 + rng.Below(9) : rng.Below(10)));
  }
  return digits;
}

std::string Sign(Choices& rng) { return rng.Pick({"", "", "-", "+", "-"}); }

// An exponent part: e-<negative> to e+<positive>, each limit included.
std::string Exponent(Choices& rng, std::int64_t negative, std::int64_t positive) {
  std::string text = rng.Percent(50) ? "e" : "E";
  const std::int64_t value = rng.Between(-negative, positive);
  text += value < 0 ? "-" : rng.Pick({"", "+"});
  text += std::to_string(value < 0 ? -value : value);
  return text;
}

// Mostly within the entries' 2^63 limit, sometimes anywhere in the double range.
std::string AnyExponent(Choices& rng) {
  return rng.Percent(85) ? Exponent(rng, 330, 15) : Exponent(rng, 330, 330);
}

// A number text of one of many shapes: integers, long fractions, exponent
// forms over the whole double range and past it, values at and beside .5,
// values beside a ten-digit rounding boundary, specials and non-numbers.
// Every draw is a statement of its own: the order in which the operands of
// one expression are evaluated is unspecified, and does differ between
// targets (with draws inside one `a + b`, aarch64 made other configurations).
std::string MakeNumber(Choices& rng) {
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
std::string HalvesText(std::int64_t halves) {
  const std::int64_t magnitude = halves < 0 ? -halves : halves;
  return (halves < 0 ? "-" : "") + std::to_string(magnitude / 2) + (magnitude % 2 != 0 ? ".5" : "");
}

// Ends whose step is a multiple of one half, so that rows fall on exact
// halves (and on whole numbers), in every sign.
void MakeHalfStepRange(Choices& rng, std::string& min, std::string& max) {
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

std::string MakeCString(Choices& rng) {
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
std::string MakeNoise(Choices& rng) {
  return rng.Pick({"; comment", "", "[zp5]", " minZP5=3", "minzp5=4", "MAXZP5=5", "maxZP5 =6",
                   "cstring=x", "CString", "OutFile", " OutFile=y.c", "\tCString=z"});
}

struct Configuration {
  std::string text;
};

Configuration MakeConfiguration(Choices& rng) {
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

std::vector<Configuration> MakeConfigurations() {
  Choices rng(kSeed);
  std::vector<Configuration> configurations;
  for (int i = 0; i < kConfigurationCount; ++i) {
    configurations.push_back(MakeConfiguration(rng));
  }
  return configurations;
}

// ---------------------------------------------------------------------------
// Runs and hashes
// ---------------------------------------------------------------------------

std::string WithLfLineEnds(std::string_view text) {
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      lf += text[i];
    }
  }
  return lf;
}

// FNV-1a, 64 bits.
class Fnv1a64 {
 public:
  void Add(std::string_view bytes) {
    for (const char c : bytes) {
      value_ = (value_ ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    }
  }
  /// Adds a field with its length first, so that field borders count.
  void AddField(std::string_view bytes) {
    Add(std::to_string(bytes.size()));
    Add(":");
    Add(bytes);
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325;
};

// Everything a run shows, with CR LF read as LF so that all targets agree.
std::uint64_t HashRun(const MemoryRun& run) {
  Fnv1a64 hash;
  hash.AddField(std::to_string(run.status));
  hash.AddField(run.files.outName ? "name=" + *run.files.outName : "no output");
  hash.AddField(run.files.stdoutText);
  hash.AddField(WithLfLineEnds(run.files.stderrText));
  hash.AddField(WithLfLineEnds(run.files.out));
  return hash.value();
}

// The configuration text with line breaks and control bytes made visible.
std::string Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n\n    ";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      shown += hex;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string HexHash(std::uint64_t hash) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(hash));
  return text;
}

bool WriteHashes(const char* path, const std::vector<std::uint64_t>& hashes) {
  std::ofstream file(path, std::ios::binary);
  file << "// Hashes of the reproducibility runs, one per configuration, made by the\n"
          "// native x86-64 Linux build:\n"
          "//   ZP5_REPRO_WRITE=tests/repro/hashes.inc build/dev/tests/zp5_repro_tests\n";
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    char index[32];
    std::snprintf(index, sizeof index, "/* %04zu */ ", i);
    file << index << HexHash(hashes[i]) << ",\n";
  }
  return static_cast<bool>(file.flush());
}

TEST(Reproducibility, EveryConfigurationGivesTheCommittedBytes) {
  const std::vector<Configuration> configurations = MakeConfigurations();
  const char* writePath = std::getenv("ZP5_REPRO_WRITE");
  const bool compare = writePath == nullptr || *writePath == '\0';
  std::vector<std::uint64_t> hashes;
  int statusCounts[4] = {};
  int differences = 0;
  for (std::size_t i = 0; i < configurations.size(); ++i) {
    const MemoryRun run = RunInMemory(configurations[i].text);
    ASSERT_GE(run.status, 0);
    ASSERT_LE(run.status, 3);
    ++statusCounts[run.status];
    // Every line end of the output is the host's own: LF, or CR LF on Windows.
    EXPECT_EQ(run.files.out, WithHostLineEnds(WithLfLineEnds(run.files.out)))
        << "configuration " << i << " mixes line ends";
    hashes.push_back(HashRun(run));
    if (compare && i < std::size(kCommittedHashes) && hashes.back() != kCommittedHashes[i] &&
        ++differences <= kMaxReportedDifferences) {
      ADD_FAILURE() << "configuration " << i << " gives hash " << HexHash(hashes.back())
                    << ", committed " << HexHash(kCommittedHashes[i]) << "; status " << run.status
                    << "; zp5.ini:\n    " << Shown(configurations[i].text)
                    << "\nstderr: " << Shown(run.files.stderrText);
    }
  }
  std::printf("statuses 0/1/2/3: %d/%d/%d/%d\n", statusCounts[0], statusCounts[1], statusCounts[2],
              statusCounts[3]);
  // The set must be varied: mostly whole tables, and every failure status.
  EXPECT_GT(statusCounts[0], kConfigurationCount / 2);
  for (int status = 1; status <= 3; ++status) {
    EXPECT_GT(statusCounts[status], 0) << "no configuration ends with status " << status;
  }
  if (!compare) {
    ASSERT_TRUE(WriteHashes(writePath, hashes)) << "cannot write " << writePath;
    std::printf("wrote %zu hashes to %s\n", hashes.size(), writePath);
    return;
  }
  EXPECT_EQ(std::size(kCommittedHashes), hashes.size())
      << "hashes.inc holds another number of configurations: regenerate it";
  EXPECT_EQ(differences, 0) << differences << " of " << hashes.size() << " configurations differ";
}

// What each stream of a run received, as zp5-check predicts it.
std::string PredictedStream(const check::Prediction& prediction, ConsoleStream stream) {
  std::string text;
  for (const check::PredictedMessage& message : prediction.messages) {
    text += message.stream == stream ? message.text : "";
  }
  return text;
}

std::uint64_t LineBreaks(std::string_view text) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

// The "CString=" lines the leader and trailer scans copy, counted from the
// run's events: a line gives a line of output when it ends with a line
// break or holds more than the key; lines copied in bulk always do.
class CopiedLines final : public RunListener {
 public:
  std::uint64_t leader = 0;
  std::uint64_t trailer = 0;

  void OnLine(const LineSeen& line) override {
    if (line.kind == LineKind::kCString && line.scan != Scan::kName && !line.afterStop &&
        (line.endsWithLineBreak || line.textLength > kCStringKey.size())) {
      Count(line.scan, 1);
    }
  }
  void OnCStringRun(const CStringRun& run) override {
    if (!run.afterStop) {
      Count(run.scan, run.lines);
    }
  }

 private:
  void Count(Scan scan, std::uint64_t lines) {
    (scan == Scan::kLeader ? leader : trailer) += lines;
  }
};

// zp5-check runs the same core on a host of its own: over every
// configuration it must foresee the real run's status, messages, output
// name and output lines, and where the table was written, its leader and
// trailer lines.
TEST(Reproducibility, CheckerPredictsEveryRun) {
  const std::vector<Configuration> configurations = MakeConfigurations();
  int agreeing = 0;
  for (std::size_t i = 0; i < configurations.size(); ++i) {
    const std::string& text = configurations[i].text;
    MemoryFiles files;
    files.ini = text;
    files.cp866 = false;  // zp5-check tells the messages in UTF-8
    const MemoryRun run = RunInMemory(files);
    check::BytesInput input("zp5.ini", text);
    const check::CheckResult result = check::CheckConfiguration(input);
    const check::Prediction& p = result.prediction;
    const std::string where = "configuration " + std::to_string(i) + ":\n    " + Shown(text);
    const bool same = p.status == run.status &&
                      PredictedStream(p, ConsoleStream::kStdout) == run.files.stdoutText &&
                      PredictedStream(p, ConsoleStream::kStderr) == run.files.stderrText &&
                      p.outputCreated == run.files.outName.has_value() &&
                      (!p.outputCreated || p.output == *run.files.outName) &&
                      p.outputLineBreaks == LineBreaks(run.files.out) &&
                      p.outputBytes == run.files.out.size();
    EXPECT_TRUE(same) << where << "\npredicted status " << p.status << ", real " << run.status
                      << "; stderr " << Shown(run.files.stderrText);
    if (run.status == 0) {
      // The output's lines: the leader lines, two header lines, 256 rows,
      // then the trailer lines, as the run's events tell them; the leader
      // lines as zp5-check counted them.
      MemoryFiles listened = files;
      MemoryHost host(listened);
      CopiedLines copied;
      RunZP5(host, &copied);
      EXPECT_EQ(LineBreaks(run.files.out) + (run.files.out.back() != '\n' ? 1 : 0),
                copied.leader + kHeaderCommentLines + 256 + copied.trailer)
          << where;
      EXPECT_EQ(result.facts.leaderLines, copied.leader) << where;
      EXPECT_EQ(p.rowCount, 256) << where;
    }
    agreeing += same ? 1 : 0;
  }
  std::printf("zp5-check's prediction agrees with %d of %zu runs\n", agreeing,
              configurations.size());
}

}  // namespace
}  // namespace zp5
