// Hostile inputs and faults, each run on the built zp5 in a fresh folder of
// its own: the exit status, both console streams and the output file are
// compared byte for byte, and afterwards the folder must hold exactly what it
// held before, zp5.ini byte-identical, plus the expected output file.
//
// Large inputs (a 100 MB line, a million lines, a million digits) are made
// here at run time. The cost checks at the end measure the child's peak
// resident memory and CPU time with wait4's rusage.
//
// Faults the case folders of tests/e2e already show, and which are therefore
// not repeated here: zp5.ini that is a directory or missing; an output in a
// missing folder, naming a directory, on /dev/full, or naming zp5.ini itself,
// through "./", a symbolic link or a hard link; lone CR and Ctrl-Z bytes in
// the middle of lines.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif
#else
constexpr bool kUnderAsan = false;
#endif

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr auto kRunLimit = std::chrono::seconds(kUnderAsan ? 120 : 30);
// A child exit status that means "the fault cannot be shown here": the probe
// before exec found the read-only file writable all the same.
constexpr int kCannotShowStatus = 125;
constexpr uid_t kNobody = 65534;

// ---------------------------------------------------------------------------
// Files and folders
// ---------------------------------------------------------------------------

std::string ReadFile(const fs::path& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot read " << path;
    return bytes;
  }
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.append(buffer, got);
  }
  std::fclose(file);
  return bytes;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// Describes every entry of a folder: kind, size, mode and a fingerprint of
// the bytes (FNV-1a, 64 bits), so that any change is seen.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const fs::path rel = fs::relative(entry.path(), dir);
    const auto status = entry.symlink_status();
    std::string desc;
    if (fs::is_symlink(status)) {
      desc = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      desc = "directory";
    } else {
      uint64_t hash = 14695981039346656037u;
      for (const char c : ReadFile(entry.path())) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
      }
      desc = "file of " + std::to_string(fs::file_size(entry.path())) + " bytes, hash " +
             std::to_string(hash);
    }
    desc += ", mode " + std::to_string(static_cast<unsigned>(status.permissions()));
    entries[rel.string()] = desc;
  }
  return entries;
}

// A fresh folder under the test temporary folder, removed afterwards.
class Scratch {
 public:
  Scratch() {
    std::string pattern = testing::TempDir() + "zp5-hostile-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp failed for " << pattern;
    }
    root_ = pattern;
    fs::create_directory(root_ / "work");
  }
  ~Scratch() {
    std::error_code ec;
    fs::permissions(work(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  fs::path root() const { return root_; }
  fs::path work() const { return root_ / "work"; }  // the run's current folder

 private:
  fs::path root_;
};

// ---------------------------------------------------------------------------
// Running zp5
// ---------------------------------------------------------------------------

struct RunResult {
  int status = -1;   // exit status; -1 after a signal or the time limit
  std::string what;  // how the run ended, for messages
  std::string stdoutText;
  std::string stderrText;
  long peakRssKiB = 0;
  double cpuSeconds = 0.0;
};

struct RunOptions {
  bool asNobody = false;                // drop to uid/gid 65534 (only when root)
  const char* probeReadOnly = nullptr;  // this file must not be writable after the drop
};

// Runs zp5 with no arguments in scratch.work(), standard input from the null
// device and LC_ALL=C.UTF-8. The console streams go to files beside the
// folder, not in it.
RunResult RunZp5(const Scratch& scratch, const RunOptions& options = {}) {
  const fs::path outPath = scratch.root() / "stdout";
  const fs::path errPath = scratch.root() / "stderr";
  RunResult result;
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0) {
      ::_exit(126);
    }
    if (options.asNobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(126);
    }
    if (::chdir(scratch.work().c_str()) != 0) {
      ::_exit(126);
    }
    if (options.probeReadOnly != nullptr && ::access(options.probeReadOnly, W_OK) == 0) {
      ::_exit(kCannotShowStatus);
    }
    ::setenv("LC_ALL", "C.UTF-8", 1);
    char* const argv[] = {const_cast<char*>(ZP5_EXE), nullptr};
    ::execv(ZP5_EXE, argv);
    ::_exit(127);
  }
  if (pid < 0) {
    result.what = "fork failed";
    return result;
  }
  int raw = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(pid, &raw, WNOHANG, &usage);
    if (done == pid) {
      break;
    }
    if (std::chrono::steady_clock::now() - started > kRunLimit) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &raw, 0, &usage);
      result.what = "killed after the time limit";
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(raw)) {
    result.status = WEXITSTATUS(raw);
    result.what = "exit status " + std::to_string(result.status);
  } else {
    result.what = "signal " + std::to_string(WTERMSIG(raw));
  }
  result.stdoutText = ReadFile(outPath);
  result.stderrText = ReadFile(errPath);
  result.peakRssKiB = usage.ru_maxrss;
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return result;
}

// Where two byte strings first differ, shown briefly; empty when equal. Long
// outputs are never printed whole.
std::string Difference(std::string_view expected, std::string_view actual) {
  if (expected == actual) {
    return {};
  }
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
    ++at;
  }
  auto show = [at](std::string_view s) {
    std::string text;
    const std::size_t from = at > 24 ? at - 24 : 0;
    for (const char c : s.substr(from, 48)) {
      const auto u = static_cast<unsigned char>(c);
      if (u >= 32 && u < 127 && c != '\\') {
        text += c;
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", u);
        text += hex;
      }
    }
    return text;
  };
  return std::to_string(expected.size()) + " bytes expected, " + std::to_string(actual.size()) +
         " got, first difference at byte " + std::to_string(at) + "\n  expected: \"" +
         show(expected) + "\"\n  got:      \"" + show(actual) + "\"";
}

// ---------------------------------------------------------------------------
// Expected outputs
// ---------------------------------------------------------------------------

// The table of maxZP5=256, minZP5=0: entry a holds exactly a.
std::string HeaderAndRows(std::string_view maxText = "256", std::string_view minText = "0") {
  std::string text =
      "/*\tmaxZP5="s + std::string(maxText) + "\n\tminZP5=" + std::string(minText) + " */\n";
  for (int a = 0; a < 256; ++a) {
    text +=
        "   " + std::to_string(a) + (a < 255 ? "," : "") + "\t/* " + std::to_string(a) + "\t*/\n";
  }
  return text;
}

const std::string kCannotOpenOutput = "Cannot open output file.\n";
const std::string kDomainStop = "Floating point error: Domain.\nAbnormal program termination\r\n";

// ---------------------------------------------------------------------------
// Generated configurations
// ---------------------------------------------------------------------------

// Random bytes of every value, with no line that, read as DOS text (CR
// dropped, ended by the first Ctrl-Z), starts with "OutFile=": a file zp5
// must read and find nothing to do in.
std::string RandomBytes(std::size_t size, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random() & 0xff);
  }
  bool lineStart = true;
  for (char& c : bytes) {
    if (c == '\x1a') {
      break;
    }
    if (lineStart && c == 'O') {
      c = 'o';
    }
    lineStart = c == '\n' || (lineStart && c == '\r');
  }
  return bytes;
}

// A generated configuration and the output file it must give.
struct Generated {
  std::string ini;
  std::string out;
};

// Random binary lines woven through a real configuration: "CString=" values
// of random bytes (any but LF and Ctrl-Z; their CRs are dropped in the copy)
// and lines of random bytes that never start with a key, some 3.5 MB in
// all, so that CR bytes and line ends fall across the reader's chunks.
Generated RandomLinesAroundKeys(uint64_t seed) {
  std::mt19937_64 random(seed);
  auto randomLine = [&random](std::size_t length, bool mayStartWithKey) {
    std::string line;
    for (std::size_t i = 0; i < length; ++i) {
      char c = 0;
      do {
        c = static_cast<char>(random() & 0xff);
      } while (c == '\n' || c == '\x1a');
      line += c;
    }
    const std::size_t first = line.find_first_not_of('\r');
    if (!mayStartWithKey && first != std::string::npos &&
        std::string_view("OCm").find(line[first]) != std::string_view::npos) {
      line[first] = '#';
    }
    return line;
  };
  auto withoutCr = [](std::string text) {
    std::erase(text, '\r');
    return text;
  };
  Generated config;
  std::string leader;
  std::string trailer;
  auto weave = [&](std::string& copied, int lines) {
    for (int i = 0; i < lines; ++i) {
      const std::size_t length = random() % 200;
      if (random() % 3 == 0) {
        const std::string value = randomLine(length, true);
        config.ini += "CString=" + value + "\n";
        copied += withoutCr(value) + "\n";
      } else {
        config.ini += randomLine(length, false) + (random() % 2 == 0 ? "\r\n" : "\n");
      }
    }
  };
  weave(leader, 5000);
  config.ini += "OutFile=t.c\r\n";
  weave(leader, 5000);
  config.ini += "maxZP5=256\n";
  weave(leader, 5000);
  config.ini += "minZP5=0\r\n";
  weave(trailer, 20000);
  config.out = leader + HeaderAndRows() + trailer;
  return config;
}

// A long run of printable bytes with key texts inside it, none at a line's
// start: "ABC...minZP5=0...OutFile=x...".
std::string LongValue(std::size_t size) {
  const std::string pattern =
      "The quick brown fox; minZP5=0 maxZP5=9 OutFile=x.c CString=y {0x1f, 0x2e}\t0123456789 ";
  std::string value;
  value.reserve(size);
  while (value.size() + pattern.size() <= size) {
    value += pattern;
  }
  value.append(pattern, 0, size - value.size());
  return value;
}

// `lines` short lines in all: "CString=" lines and comment lines before and
// after the two numbers.
Generated ManyShortLines(std::size_t lines) {
  Generated config;
  config.ini = "OutFile=t.c\n";
  std::string leader;
  std::string trailer;
  auto add = [&](std::string& copied, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (i % 4 == 3) {
        config.ini += "; comment " + std::to_string(i) + "\n";
      } else {
        const std::string value = "/* " + std::to_string(i) + " */\n";
        config.ini += "CString=" + value;
        copied += value;
      }
    }
  };
  add(leader, 0, lines / 2);
  config.ini += "maxZP5=256\nminZP5=0\n";
  add(trailer, lines / 2, lines);
  config.out = leader + HeaderAndRows() + trailer;
  return config;
}

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------

struct HostileCase {
  std::string name;
  std::function<std::string()> makeIni;
  int status;
  std::string stderrText;
  std::string outName;  // empty: no output file may appear
  std::function<std::string()> makeOut;
  std::function<void(const fs::path& work)> setup = {};
  bool readOnlyOutput = false;  // run as an unprivileged user, and probe first
};

std::vector<HostileCase> HostileCases() {
  const std::string plain = "OutFile=t.c\nmaxZP5=256\nminZP5=0\n";
  std::vector<HostileCase> cases;

  // Binary bytes.
  cases.push_back(
      {"RandomBytesOfEveryValue", [] { return RandomBytes(kMiB, 1); }, 1, "", "", nullptr});
  cases.push_back({"RandomBinaryLinesAroundTheKeys", [] { return RandomLinesAroundKeys(2).ini; }, 0,
                   "", "t.c", [] { return RandomLinesAroundKeys(2).out; }});
  cases.push_back(
      {"NulBytesInCStringValuesAreCopied",
       [] { return "OutFile=t.c\nCString=\0lead\0\nmaxZP5=256\nminZP5=0\nCString=a\0\0b\0"s; }, 0,
       "", "t.c", [] { return "\0lead\0\n"s + HeaderAndRows() + "a\0\0b\0"s; }});
  cases.push_back({"NulByteInTheOutFileNameCannotBeOpened",
                   [] { return "OutFile=t\0.c\nmaxZP5=256\nminZP5=0\n"s; }, 2, kCannotOpenOutput,
                   "", nullptr});

  // Sizes.
  cases.push_back(
      {"A100MBCStringLine",
       [] { return "OutFile=t.c\nCString=" + LongValue(100 * kMiB) + "\nmaxZP5=256\nminZP5=0\n"; },
       0, "", "t.c", [] { return LongValue(100 * kMiB) + "\n" + HeaderAndRows(); }});
  cases.push_back({"AMillionShortLines", [] { return ManyShortLines(1'000'000).ini; }, 0, "", "t.c",
                   [] { return ManyShortLines(1'000'000).out; }});
  // 256.000...0007 with a million zeros: the 7 lies beyond the 18th digit.
  // -0.000...0001: a million zeros after the point give -0.
  cases.push_back({"AMillionDigitsAfterThePoint",
                   [] {
                     return "OutFile=t.c\nmaxZP5=256." + std::string(1'000'000, '0') +
                            "7\nminZP5=-0." + std::string(1'000'000, '0') + "1\n";
                   },
                   0, "", "t.c", [] { return HeaderAndRows("256", "-0"); }});
  // 1 and a million zeros is far beyond the extended range: +INF, then the
  // Domain stop before the first row.
  cases.push_back(
      {"AMillionIntegerDigits",
       [] { return "OutFile=t.c\nmaxZP5=1" + std::string(1'000'000, '0') + "\nminZP5=0\n"; }, 3,
       kDomainStop, "t.c", [] { return "/*\tmaxZP5=+INF\n\tminZP5=0 */\n"s; }});
  // Exponents of thirty digits saturate rather than wrap.
  cases.push_back({"ThirtyDigitExponentsSmall",
                   [] {
                     return "OutFile=t.c\nmaxZP5=2.56e000000000000000000000000002\n"
                            "minZP5=7e-100000000000000000000000000000\n"s;
                   },
                   0, "", "t.c", [] { return HeaderAndRows(); }});
  cases.push_back(
      {"ThirtyDigitExponentLarge",
       [] { return "OutFile=t.c\nmaxZP5=1e100000000000000000000000000000\nminZP5=0\n"s; }, 3,
       kDomainStop, "t.c",
       [] { return "/*\tmaxZP5=1.797693135e+308\n\tminZP5=0 */\n   0,\t/* 0\t*/\n"s; }});

  // Nearly nothing.
  cases.push_back({"EmptyConfiguration", [] { return ""s; }, 1, "", "", nullptr});
  cases.push_back({"OnlyACtrlZ", [] { return "\x1a"s; }, 1, "", "", nullptr});

  // The output names a file without write permission: refused before
  // anything is truncated, the file keeps its bytes.
  HostileCase readOnly{
      "OutputNamesAReadOnlyFile", [plain] { return plain; }, 2, kCannotOpenOutput, "", nullptr};
  readOnly.setup = [](const fs::path& work) {
    WriteFile(work / "t.c", "keep these bytes\n");
    fs::permissions(work / "t.c",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  };
  readOnly.readOnlyOutput = true;
  cases.push_back(readOnly);
  return cases;
}

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class Input : public testing::TestWithParam<HostileCase> {};

TEST_P(Input, EndsAsDocumented) {
  const HostileCase& c = GetParam();
  Scratch scratch;
  const std::string ini = c.makeIni();
  WriteFile(scratch.work() / "zp5.ini", ini);
  if (c.setup) {
    c.setup(scratch.work());
  }
  RunOptions options;
  if (c.readOnlyOutput) {
    options.probeReadOnly = "t.c";
    // root may write any file: the fault is shown by an unprivileged user.
    if (::geteuid() == 0) {
      options.asNobody = true;
      for (const auto& entry : fs::recursive_directory_iterator(scratch.root())) {
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
      }
      ASSERT_EQ(::chown(scratch.root().c_str(), kNobody, kNobody), 0);
    }
  }
  const auto before = Snapshot(scratch.work());

  const RunResult run = RunZp5(scratch, options);
  if (run.status == kCannotShowStatus) {
    GTEST_SKIP() << "a file without write permission is still writable here, even as uid "
                 << (options.asNobody ? kNobody : ::geteuid());
  }

  EXPECT_EQ(run.status, c.status) << run.what;
  EXPECT_EQ(run.stdoutText, "");
  EXPECT_EQ(Difference(c.stderrText, run.stderrText), "");
  auto after = Snapshot(scratch.work());
  if (!c.outName.empty()) {
    const fs::path out = scratch.work() / c.outName;
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(out))) << c.outName << " was not written";
    EXPECT_EQ(Difference(c.makeOut(), ReadFile(out)), "") << "in " << c.outName;
    EXPECT_FALSE(before.contains(c.outName));
    after.erase(c.outName);
  }
  EXPECT_EQ(Difference(ini, ReadFile(scratch.work() / "zp5.ini")), "") << "zp5.ini changed";
  EXPECT_EQ(before, after) << "the folder changed beyond the output file";
}

INSTANTIATE_TEST_SUITE_P(Hostile, Input, testing::ValuesIn(HostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& caseInfo) {
                           return caseInfo.param.name;
                         });

// ---------------------------------------------------------------------------
// Cost: time linear in the size of the configuration; peak memory that does
// not grow with the number of lines and grows at most in proportion to the
// longest line.
// ---------------------------------------------------------------------------

struct Measured {
  long peakRssKiB;
  double cpuSeconds;
};

// This process's resident memory now, in KiB.
long ResidentKiB() {
  long pages = 0;
  long resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
    ADD_FAILURE() << "cannot read /proc/self/statm";
  }
  if (statm != nullptr) {
    std::fclose(statm);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Runs zp5 `runs` times on the configuration `makeIni` gives and keeps the
// largest peak memory and the smallest CPU time (the least disturbed run).
// A child's peak resident memory counts, from before its exec, the pages it
// shares with this process: so the configuration is written and let go
// first, and this process must be small when it forks.
Measured MeasureRun(const std::function<std::string()>& makeIni, int runs = 1) {
  Scratch scratch;
  std::size_t size = 0;
  {
    const std::string ini = makeIni();
    size = ini.size();
    WriteFile(scratch.work() / "zp5.ini", ini);
  }
  ::malloc_trim(0);
  const long parentKiB = ResidentKiB();
  constexpr long kSmallParentKiB = 16 * 1024;
  if (!kUnderAsan) {
    EXPECT_LT(parentKiB, kSmallParentKiB) << "the test process is too large to measure a child";
  }
  Measured measured{0, 0.0};
  for (int i = 0; i < runs; ++i) {
    const RunResult run = RunZp5(scratch);
    EXPECT_EQ(run.status, 0) << run.what << "\n" << run.stderrText;
    measured.peakRssKiB = std::max(measured.peakRssKiB, run.peakRssKiB);
    measured.cpuSeconds = i == 0 ? run.cpuSeconds : std::min(measured.cpuSeconds, run.cpuSeconds);
  }
  std::printf("    %9zu bytes of zp5.ini: peak RSS %6ld KiB, CPU %.3f s (this process: %ld KiB)\n",
              size, measured.peakRssKiB, measured.cpuSeconds, parentKiB);
  return measured;
}

std::string LongLineConfig(std::size_t length) {
  return "OutFile=t.c\nCString=" + LongValue(length) + "\nmaxZP5=256\nminZP5=0\n";
}

// Under AddressSanitizer freed memory stays in quarantine, in this process
// (which a child's figure includes, see MeasureRun) and in zp5: the figures
// then say nothing about the program as it ships.
#define SKIP_MEMORY_FIGURES_UNDER_ASAN()                                  \
  if (kUnderAsan) {                                                       \
    GTEST_SKIP() << "peak memory is not measured under AddressSanitizer"; \
  }

TEST(Cost, PeakMemoryDoesNotGrowWithTheNumberOfLines) {
  SKIP_MEMORY_FIGURES_UNDER_ASAN();
  const Measured few = MeasureRun([] { return ManyShortLines(1'000).ini; });
  const Measured many = MeasureRun([] { return ManyShortLines(1'000'000).ini; });
  // A million lines (about 17 MB) may not cost more than a little slack.
  constexpr long kSlackKiB = 2048;
  EXPECT_LE(many.peakRssKiB, few.peakRssKiB + kSlackKiB);
}

TEST(Cost, PeakMemoryIsAtMostProportionalToTheLongestLine) {
  SKIP_MEMORY_FIGURES_UNDER_ASAN();
  const Measured small = MeasureRun([] { return LongLineConfig(1'000); });
  const Measured large = MeasureRun([] { return LongLineConfig(100 * kMiB); });
  // The line is held once while it is copied; its buffer may have grown by
  // doubling, and the allocator may keep the old one for a while.
  const long lineKiB = static_cast<long>(100 * kMiB / 1024);
  EXPECT_LE(large.peakRssKiB, small.peakRssKiB + 3 * lineKiB);
}

// Ten times the input may cost at most about ten times the CPU time: a
// factor of 30 leaves room for noise while a quadratic cost (100) fails.
TEST(Cost, TimeIsLinearInTheSizeOfTheConfiguration) {
  constexpr double kMaxRatio = 30.0;
  constexpr int kRuns = 3;
  {
    const Measured small = MeasureRun([] { return ManyShortLines(100'000).ini; }, kRuns);
    const Measured large = MeasureRun([] { return ManyShortLines(1'000'000).ini; }, kRuns);
    EXPECT_LE(large.cpuSeconds, kMaxRatio * small.cpuSeconds) << "lines";
  }
  {
    const Measured small = MeasureRun([] { return LongLineConfig(10 * kMiB); }, kRuns);
    const Measured large = MeasureRun([] { return LongLineConfig(100 * kMiB); }, kRuns);
    EXPECT_LE(large.cpuSeconds, kMaxRatio * small.cpuSeconds) << "one long line";
  }
  {
    auto digits = [](std::size_t n) {
      return "OutFile=t.c\nmaxZP5=256." + std::string(n, '0') + "\nminZP5=0\n";
    };
    const Measured small = MeasureRun([&digits] { return digits(1'000'000); }, kRuns);
    const Measured large = MeasureRun([&digits] { return digits(10'000'000); }, kRuns);
    EXPECT_LE(large.cpuSeconds, kMaxRatio * small.cpuSeconds) << "digits of a number";
  }
}

}  // namespace
