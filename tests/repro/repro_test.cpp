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
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "check/check_input.h"
#include "config_scans.h"
#include "driver.h"
#include "memory_host.h"
#include "repro/configurations.h"
#include "run_events.h"

namespace zp5 {
namespace {

using repro::Configuration;
using repro::kConfigurationCount;
using repro::MakeConfigurations;

constexpr int kMaxReportedDifferences = 10;

const std::uint64_t kCommittedHashes[] = {
#include "hashes.inc"
};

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
    value_ = std::accumulate(bytes.begin(), bytes.end(), value_, [](uint64_t h, char c) {
      return (h ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    });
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
    } else {
      // A run that fails has an error that says why, at a line, and makes
      // zp5-check's status 1.
      const std::vector<const check::Finding*> shown = result.findings.Shown();
      EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                              [](const check::Finding* f) {
                                return check::GetSeverity(f->code) == check::Severity::kError &&
                                       f->line != 0;
                              }))
          << where << "\npredicted status " << p.status << " without an error";
      EXPECT_EQ(result.Status(), 1) << where;
    }
    agreeing += same ? 1 : 0;
  }
  std::printf("zp5-check's prediction agrees with %d of %zu runs\n", agreeing,
              configurations.size());
}

}  // namespace
}  // namespace zp5
