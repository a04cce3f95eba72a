// Hostile inputs and faults, each run on the built zp5 in a fresh folder of
// its own: the exit status, both console streams and the output file are
// compared byte for byte, and afterwards the folder must hold exactly what it
// held before, zp5.ini byte-identical, plus the expected output file.
//
// Large inputs (a 100 MB line, a million lines, a million digits) are made
// here at run time. The console cases run zp5 with a standard stream closed
// or a pipe nobody reads, and under a file-size limit: no signal may end it,
// and no message may land in the output. The cost checks at the end measure
// the child's peak resident memory and CPU time with wait4's rusage; the
// memory cases hold it to a fixed bound on inputs of a gigabyte.
//
// Faults the case folders of tests/e2e already show, and which are therefore
// not repeated here: zp5.ini that is a directory or missing; an output in a
// missing folder, naming a directory, on /dev/full, or naming zp5.ini itself,
// through "./", a symbolic link or a hard link; lone CR and Ctrl-Z bytes in
// the middle of lines.
#include <gtest/gtest.h>
#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "run_zp5.h"

namespace {

using namespace zp5test;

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
      const std::string bytes = ReadFile(entry.path());
      const uint64_t hash = std::accumulate(
          bytes.begin(), bytes.end(), uint64_t{14695981039346656037u},
          [](uint64_t h, char c) { return (h ^ static_cast<unsigned char>(c)) * 1099511628211u; });
      desc = "file of " + std::to_string(fs::file_size(entry.path())) + " bytes, hash " +
             std::to_string(hash);
    }
    desc += ", mode " + std::to_string(static_cast<unsigned>(status.permissions()));
    entries[rel.string()] = desc;
  }
  return entries;
}

// ---------------------------------------------------------------------------
// Expected outputs
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Generated configurations
// ---------------------------------------------------------------------------

// Random bytes of every value, with no line that, read as DOS text (CR
// dropped, ended by the first Ctrl-Z), starts with "OutFile=": a file zp5
// must read and find nothing to do in.
std::string RandomBytes(std::size_t size, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  std::generate(bytes.begin(), bytes.end(),
                [&random] { return static_cast<char>(random() & 0xff); });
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
  // The file the fault is about: run as an unprivileged user when root, and
  // skip unless the system then refuses to write it.
  const char* readOnlyFile = nullptr;
  std::string stdoutText = {};
  RunOptions run = {};  // console streams and limits
  // A failed write: the output may stay, holding the start of makeOut().
  bool outIsAPrefix = false;
};

std::vector<HostileCase> HostileCases() {
  const std::string plain = "OutFile=t.c\nmaxZP5=256\nminZP5=0\n";
  const std::string noMinZP5 = "OutFile=t.c\nCString=lead 1\nmaxZP5=256\nCString=lead 2\n";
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
  // Names at the system's limit: PATH_MAX - 1 bytes and the terminator are
  // taken whole ("./" many times, then t.c); two bytes more are refused,
  // never cut down to a name that could be opened (such as "././.../t.").
  constexpr int kLongestPathPairs = (PATH_MAX - 4) / 2;  // 2 * pairs + "t.c" = PATH_MAX - 1
  cases.push_back({"OutFileNameOfTheLongestPath",
                   [] {
                     std::string name;
                     for (int i = 0; i < kLongestPathPairs; ++i) {
                       name += "./";
                     }
                     return "OutFile=" + name + "t.c\nmaxZP5=256\nminZP5=0\n";
                   },
                   0, "", "t.c", [] { return HeaderAndRows(); }});
  cases.push_back({"OutFileNameLongerThanTheLongestPath",
                   [] {
                     std::string name;
                     for (int i = 0; i <= kLongestPathPairs; ++i) {
                       name += "./";
                     }
                     return "OutFile=" + name + "t.c\nmaxZP5=256\nminZP5=0\n";
                   },
                   2, kCannotOpenOutput, "", nullptr});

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
  readOnly.readOnlyFile = "t.c";
  cases.push_back(readOnly);

  // zp5.ini without write permission cannot be opened for updating, for a
  // user the system holds to the permission.
  HostileCase readOnlyIni{
      "ReadOnlyZp5IniForAnUnprivilegedUser", [plain] { return plain; }, 1, "", "", nullptr};
  readOnlyIni.setup = [](const fs::path& work) {
    fs::permissions(work / "zp5.ini",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  };
  readOnlyIni.readOnlyFile = "zp5.ini";
  readOnlyIni.stdoutText = kCannotOpenIni;
  cases.push_back(readOnlyIni);

  // Signals: a write into a pipe nobody reads, or past the file-size limit,
  // is a write error like any other, never the end of the process.
  HostileCase closedPipe{"OutFileIsStdoutIntoAClosedPipe",
                         [] { return "OutFile=/dev/stdout\nmaxZP5=256\nminZP5=0\n"s; },
                         2,
                         kCannotWriteOutput,
                         "",
                         nullptr};
  closedPipe.run.out = Console::kBrokenPipe;
  cases.push_back(closedPipe);
  // ulimit -f 2: 2048 bytes, less than the table's rows.
  HostileCase sizeLimit{
      "FileSizeLimitBelowTheOutput", [plain] { return plain; }, 2, kCannotWriteOutput, "t.c",
      [] { return HeaderAndRows(); }};
  sizeLimit.run.fileSizeLimit = 2048;
  sizeLimit.outIsAPrefix = true;
  cases.push_back(sizeLimit);
  // The message cannot be written: the leader lines are in the file all the same.
  HostileCase checkIntoClosedPipe{
      "CheckParametersWithStderrAClosedPipe", [noMinZP5] { return noMinZP5; }, 3, "", "t.c",
      [] { return "lead 1\nlead 2\n"s; }};
  checkIntoClosedPipe.run.err = Console::kBrokenPipe;
  cases.push_back(checkIntoClosedPipe);

  // Closed console descriptors: the output never takes one of them, so no
  // message lands in it, and the status is the usual one.
  HostileCase stderrClosed{
      "StderrClosedAndCheckParameters",  [noMinZP5] { return noMinZP5; }, 3, "", "t.c",
      [] { return "lead 1\nlead 2\n"s; }};
  stderrClosed.run.err = Console::kClosed;
  cases.push_back(stderrClosed);
  HostileCase stdoutClosed{"StdoutClosed", [plain] { return plain; },     0, "",
                           "t.c",          [] { return HeaderAndRows(); }};
  stdoutClosed.run.out = Console::kClosed;
  cases.push_back(stdoutClosed);
  HostileCase stdinClosed{"StdinClosed", [plain] { return plain; },     0, "",
                          "t.c",         [] { return HeaderAndRows(); }};
  stdinClosed.run.in = Console::kClosed;
  cases.push_back(stdinClosed);
  // The Russian message goes to a standard output that is not there.
  HostileCase stdoutClosedNoIni{
      "StdoutClosedAndZp5IniIsADirectory", [] { return ""s; }, 1, "", "", nullptr};
  stdoutClosedNoIni.setup = [](const fs::path& work) {
    fs::remove(work / "zp5.ini");
    fs::create_directory(work / "zp5.ini");
  };
  stdoutClosedNoIni.run.out = Console::kClosed;
  cases.push_back(stdoutClosedNoIni);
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
  const bool iniIsAFile = fs::is_regular_file(scratch.work() / "zp5.ini");
  RunOptions options = c.run;
  if (c.readOnlyFile != nullptr) {
    options.probeFile = c.readOnlyFile;
    options.probeWritable = false;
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
  EXPECT_EQ(Difference(c.stdoutText, run.stdoutText), "");
  EXPECT_EQ(Difference(c.stderrText, run.stderrText), "");
  auto after = Snapshot(scratch.work());
  if (!c.outName.empty()) {
    const fs::path out = scratch.work() / c.outName;
    const bool written = fs::is_regular_file(fs::symlink_status(out));
    if (c.outIsAPrefix) {
      if (written) {
        const std::string full = c.makeOut();
        const std::string got = ReadFile(out);
        EXPECT_EQ(Difference(full.substr(0, got.size()), got), "") << "in " << c.outName;
      }
    } else {
      ASSERT_TRUE(written) << c.outName << " was not written";
      EXPECT_EQ(Difference(c.makeOut(), ReadFile(out)), "") << "in " << c.outName;
    }
    EXPECT_FALSE(before.contains(c.outName));
    after.erase(c.outName);
  }
  if (iniIsAFile) {
    EXPECT_EQ(Difference(ini, ReadFile(scratch.work() / "zp5.ini")), "") << "zp5.ini changed";
  }
  EXPECT_EQ(before, after) << "the folder changed beyond the output file";
}

// The system decides whether a read-only zp5.ini can be opened for updating:
// where it lets this user (the superuser, as a rule) open it, the run is a
// normal one.
TEST(ReadOnlyZp5Ini, IsReadWhereTheSystemLetsItBeOpened) {
  Scratch scratch;
  const std::string ini = "OutFile=t.c\nCString=lead\nmaxZP5=256\nminZP5=0\n";
  WriteFile(scratch.work() / "zp5.ini", ini);
  fs::permissions(scratch.work() / "zp5.ini",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunOptions options;
  options.probeFile = "zp5.ini";
  options.probeWritable = true;
  const RunResult run = RunZp5(scratch, options);
  if (run.status == kCannotShowStatus) {
    GTEST_SKIP() << "uid " << ::geteuid() << " may not write a read-only file here";
  }
  EXPECT_EQ(run.status, 0) << run.what;
  EXPECT_EQ(run.stdoutText, "");
  EXPECT_EQ(run.stderrText, "");
  EXPECT_EQ(Difference("lead\n" + HeaderAndRows(), ReadFile(scratch.work() / "t.c")), "");
  EXPECT_EQ(Difference(ini, ReadFile(scratch.work() / "zp5.ini")), "") << "zp5.ini changed";
}

INSTANTIATE_TEST_SUITE_P(Hostile, Input, testing::ValuesIn(HostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& caseInfo) {
                           return caseInfo.param.name;
                         });

// ---------------------------------------------------------------------------
// Only a regular file is a configuration. A FIFO, a pipe, a device or a
// socket as zp5.ini is refused at once, as a missing one is, and the output
// is never touched: opening it may not wait for a writer, and reading it
// might never end (zp5 would be a writer of its own FIFO, /dev/zero has no
// end). Each run must end within a second.
// ---------------------------------------------------------------------------

const std::string kPlainIni = "OutFile=t.c\nmaxZP5=256\nminZP5=0\n";

// Descriptors this process keeps open for the run, closed after it.
struct Held {
  int writer = -1;   // a writer of the pipe or FIFO, or the socket
  int stdinFd = -1;  // the run's standard input
};

struct SpecialIni {
  std::string name;
  std::function<Held(const fs::path& work)> make;  // makes work/zp5.ini
};

std::vector<SpecialIni> SpecialInis() {
  // Fills a pipe or FIFO with a whole configuration; the writer stays.
  const auto fill = [](int fd) {
    EXPECT_EQ(::write(fd, kPlainIni.data(), kPlainIni.size()),
              static_cast<ssize_t>(kPlainIni.size()));
  };
  const auto link = [](const char* target) {
    return [target](const fs::path& work) {
      fs::create_symlink(target, work / "zp5.ini");
      return Held{};
    };
  };
  return {
      {"FifoWithoutAWriter",
       [](const fs::path& work) {
         EXPECT_EQ(::mkfifo((work / "zp5.ini").c_str(), 0644), 0);
         return Held{};
       }},
      {"FifoWithAWriter",
       [fill](const fs::path& work) {
         EXPECT_EQ(::mkfifo((work / "zp5.ini").c_str(), 0644), 0);
         Held held;
         held.writer = ::open((work / "zp5.ini").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
         EXPECT_GE(held.writer, 0);
         fill(held.writer);
         return held;
       }},
      {"DevStdinAPipe",
       [fill](const fs::path& work) {
         fs::create_symlink("/dev/stdin", work / "zp5.ini");
         int ends[2] = {-1, -1};
         EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
         fill(ends[1]);
         return Held{ends[1], ends[0]};
       }},
      {"DevZero", link("/dev/zero")},
      {"DevNull", link("/dev/null")},
      {"Socket",
       [](const fs::path& work) {
         Held held;
         held.writer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = (work / "zp5.ini").string();
         EXPECT_LT(path.size(), sizeof address.sun_path);
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         EXPECT_EQ(::bind(held.writer, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                   0);
         return held;
       }},
  };
}

void PrintTo(const SpecialIni& c, std::ostream* os) { *os << c.name; }

class NotARegularFile : public testing::TestWithParam<SpecialIni> {};

TEST_P(NotARegularFile, IsRefusedAtOnceAndTheOutputIsKept) {
  Scratch scratch;
  const std::string kept = "keep these bytes\n";
  WriteFile(scratch.work() / "t.c", kept);
  const Held held = GetParam().make(scratch.work());
  const fs::file_type kind = fs::symlink_status(scratch.work() / "zp5.ini").type();
  RunOptions options;
  options.timeLimit = std::chrono::seconds(1);
  if (held.stdinFd >= 0) {
    options.in = Console::kGiven;
    options.inFd = held.stdinFd;
  }
  const RunResult run = RunZp5(scratch, options);
  for (const int fd : {held.writer, held.stdinFd}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  EXPECT_EQ(run.status, 1) << run.what;
  EXPECT_LT(run.seconds, 1.0);
  EXPECT_EQ(Difference(kCannotOpenIni, run.stdoutText), "");
  EXPECT_EQ(Difference("", run.stderrText), "");
  EXPECT_EQ(Difference(kept, ReadFile(scratch.work() / "t.c")), "") << "in t.c";
  EXPECT_EQ(kind, fs::symlink_status(scratch.work() / "zp5.ini").type());
  const auto entries =
      std::distance(fs::directory_iterator(scratch.work()), fs::directory_iterator());
  EXPECT_EQ(entries, 2) << "the folder holds more than zp5.ini and t.c";
}

INSTANTIATE_TEST_SUITE_P(Hostile, NotARegularFile, testing::ValuesIn(SpecialInis()),
                         [](const testing::TestParamInfo<SpecialIni>& caseInfo) {
                           return caseInfo.param.name;
                         });

// ---------------------------------------------------------------------------
// One run at a time on one output. Runs from different folders whose
// configurations name the same output (a copied OutFile= line in a parallel
// build) take turns: whichever runs last, the file ends as one whole table.
// ---------------------------------------------------------------------------

// The configuration of run `k` of up to four on the output `out`, and what it
// writes: leader lines naming the run, some 2 MB of them down to a single
// one, so that a short table's truncation would fall into a long one's
// writing.
Generated SharedOutputConfig(const fs::path& out, std::size_t k) {
  constexpr std::size_t kLeaderLines[] = {80'000, 1, 8'000, 800};
  Generated config;
  config.ini = "OutFile=" + out.string() + "\n";
  std::string leader;
  for (std::size_t i = 0; i < kLeaderLines[k]; ++i) {
    const std::string value =
        "/* run " + std::to_string(k) + ", line " + std::to_string(i) + " */\n";
    config.ini += "CString=" + value;
    leader += value;
  }
  config.ini += "maxZP5=256\nminZP5=0\n";
  config.out = leader + HeaderAndRows();
  return config;
}

// Locks the whole of `file` as zp5 does: false where its file system has no
// locks, and zp5 goes on unlocked, as it did before it locked.
bool LocksWork(const fs::path& file) {
  WriteFile(file, "");
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  const bool locked = fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0;
  if (fd >= 0) {
    ::close(fd);
  }
  fs::remove(file);
  return locked;
}

#define SKIP_WITHOUT_LOCKS(file)                                                           \
  if (!LocksWork(file)) {                                                                  \
    GTEST_SKIP() << "the file system of " << (file) << " has no locks: zp5 runs unlocked"; \
  }

class OneOutput : public testing::TestWithParam<int> {};

TEST_P(OneOutput, ConcurrentRunsEndWithOneWholeTable) {
  const auto runs = static_cast<std::size_t>(GetParam());
  Scratch shared;
  const fs::path out = shared.work() / "shared.c";
  SKIP_WITHOUT_LOCKS(out);
  std::vector<std::unique_ptr<Scratch>> folders;
  std::vector<std::string> tables;
  for (std::size_t k = 0; k < runs; ++k) {
    folders.push_back(std::make_unique<Scratch>());
    const Generated config = SharedOutputConfig(out, k);
    WriteFile(folders.back()->work() / "zp5.ini", config.ini);
    tables.push_back(config.out);
  }
  constexpr int kTrials = 30;
  int mixed = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    if (trial % 5 == 0) {
      fs::remove(out);  // the runs race to create it, too
    }
    std::vector<Child> children;
    for (std::size_t k = 0; k < runs; ++k) {
      children.push_back(StartZp5(*folders[k]));
    }
    for (std::size_t k = 0; k < runs; ++k) {
      const RunResult run = FinishZp5(*folders[k], children[k]);
      EXPECT_EQ(run.status, 0) << "trial " << trial << ", run " << k << ": " << run.what << "\n"
                               << run.stderrText;
    }
    const std::string got = ReadFile(out);
    if (std::find(tables.begin(), tables.end(), got) == tables.end()) {
      ++mixed;
      ADD_FAILURE() << "trial " << trial << " ends as no run's table, the longest's "
                    << Difference(tables[0], got);
    }
  }
  EXPECT_EQ(mixed, 0) << "trials of " << kTrials << " that end in a mixture";
}

INSTANTIATE_TEST_SUITE_P(Hostile, OneOutput, testing::Values(2, 4),
                         [](const testing::TestParamInfo<int>& caseInfo) {
                           return std::to_string(caseInfo.param) + "Runs";
                         });

// A run on an output that another process holds locked says so once, waits
// until the lock is let go, leaving the file alone meanwhile, then writes its
// table to the file the name leads to then: the holder may have removed the
// file or put another in its place, but never makes zp5 write into zp5.ini.
struct LockedOutput {
  const char* name;
  std::string outName;  // as OutFile= names it
  std::chrono::milliseconds hold;
  // What the holder does to the name before it lets the lock go.
  std::function<void(const fs::path& work, const fs::path& out)> beforeRelease;
  int status;
  std::string afterNotice;  // on standard error after the notice
};

std::vector<LockedOutput> LockedOutputs() {
  using std::chrono::milliseconds;
  return {
      // The notice shows the control byte as \x01.
      {"HeldForThreeSeconds", "t\x01.c", milliseconds(3000),
       [](const fs::path&, const fs::path&) {}, 0, ""},
      {"RemovedMeanwhile", "t.c", milliseconds(300),
       [](const fs::path&, const fs::path& out) { fs::remove(out); }, 0, ""},
      {"ReplacedByARename", "t.c", milliseconds(300),
       [](const fs::path& work, const fs::path& out) {
         WriteFile(work / "other.tmp", "another program's file\n");
         fs::rename(work / "other.tmp", out);
       },
       0, ""},
      {"ReplacedByALinkToTheIni", "t.c", milliseconds(300),
       [](const fs::path& work, const fs::path& out) {
         fs::create_hard_link(work / "zp5.ini", work / "link.tmp");
         fs::rename(work / "link.tmp", out);
       },
       2, kCannotOpenOutput},
  };
}

void PrintTo(const LockedOutput& c, std::ostream* os) { *os << c.name; }

class OneOutputLocked : public testing::TestWithParam<LockedOutput> {};

TEST_P(OneOutputLocked, TellsWaitsAndWritesWhereTheNameLeads) {
  const LockedOutput& c = GetParam();
  Scratch scratch;
  const std::string ini = "OutFile=" + c.outName + "\nmaxZP5=256\nminZP5=0\n";
  WriteFile(scratch.work() / "zp5.ini", ini);
  const fs::path out = scratch.work() / c.outName;
  SKIP_WITHOUT_LOCKS(out);
  const std::string locked = "held by another process\n";
  WriteFile(out, locked);
  // This process holds the lock; zp5, a child, waits for it.
  const int fd = ::open(out.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_SETLK, &whole), 0);
  const std::string notice = "Waiting for another program to finish writing " +
                             std::string(c.outName == "t.c" ? "t.c" : "t\\x01.c") + ".\n";
  const auto start = std::chrono::steady_clock::now();
  const Child child = StartZp5(scratch);
  // The notice comes while the lock is held, before anything is written.
  std::string told;
  while (told != notice && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The child makes its stderr file itself: it may not be there yet.
    if (fs::exists(scratch.stderrFile())) {
      told = ReadFile(scratch.stderrFile());
    }
  }
  EXPECT_EQ(told, notice) << "no notice while the lock was held";
  std::this_thread::sleep_until(start + c.hold);
  char bytes[64];
  const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
  EXPECT_EQ(std::string_view(bytes, got > 0 ? static_cast<std::size_t>(got) : 0), locked)
      << "the file changed while it was locked";
  c.beforeRelease(scratch.work(), out);
  ::close(fd);  // lets the lock go
  const RunResult run = FinishZp5(scratch, child);
  EXPECT_EQ(run.status, c.status) << run.what;
  EXPECT_GE(run.seconds, std::chrono::duration<double>(c.hold).count() - 0.05)
      << "the run did not wait for the lock";
  EXPECT_EQ(run.stderrText, notice + c.afterNotice);
  EXPECT_EQ(run.stdoutText, "");
  EXPECT_EQ(Difference(ini, ReadFile(scratch.work() / "zp5.ini")), "") << "in zp5.ini";
  if (c.status == 0) {
    EXPECT_EQ(Difference(HeaderAndRows(), ReadFile(out)), "") << "at the output's name";
  }
}

INSTANTIATE_TEST_SUITE_P(Hostile, OneOutputLocked, testing::ValuesIn(LockedOutputs()),
                         [](const testing::TestParamInfo<LockedOutput>& caseInfo) {
                           return std::string(caseInfo.param.name);
                         });

// An output that is a FIFO is written while a program reads it; with no
// reader the run ends at once, touching nothing, where an open that waited
// for a reader would hang a build.
TEST(FifoOutput, WrittenWithAReaderRefusedAtOnceWithout) {
  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "with a reader" : "without a reader");
    Scratch scratch;
    const std::string ini = "OutFile=t.c\nmaxZP5=256\nminZP5=0\n";
    WriteFile(scratch.work() / "zp5.ini", ini);
    const fs::path out = scratch.work() / "t.c";
    ASSERT_EQ(::mkfifo(out.c_str(), 0644), 0);
    // A reader that takes everything up to the end of file.
    const int readEnd = reader ? ::open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    std::string table;
    std::thread drain;
    if (reader) {
      ASSERT_GE(readEnd, 0);
      drain = std::thread([readEnd, &table] {
        char buffer[4096];
        pollfd ready{readEnd, POLLIN, 0};
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
          (void)::poll(&ready, 1, 20'000);
          const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
          if (got > 0) {
            table.append(buffer, static_cast<std::size_t>(got));
          } else if (got == 0 ? !table.empty() : errno != EAGAIN) {
            return;  // the writer has closed it
          } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
      });
    }
    RunOptions options;
    options.timeLimit = std::chrono::seconds(10);
    const RunResult run = RunZp5(scratch, options);
    if (reader) {
      drain.join();
      ::close(readEnd);
      EXPECT_EQ(run.status, 0) << run.what;
      EXPECT_EQ(run.stderrText, "");
      EXPECT_EQ(Difference(HeaderAndRows(), table), "") << "through the FIFO";
    } else {
      EXPECT_EQ(run.status, 2) << run.what;
      EXPECT_EQ(run.stderrText, kCannotOpenOutput);
      EXPECT_LT(run.seconds, 5.0);
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(out))) << "t.c is no longer the FIFO";
    EXPECT_EQ(Difference(ini, ReadFile(scratch.work() / "zp5.ini")), "") << "in zp5.ini";
  }
}

// ---------------------------------------------------------------------------
// Cost: time linear in the size of the configuration; peak memory within a
// fixed bound whatever the number of lines and the length of the longest.
// ---------------------------------------------------------------------------

// Peak resident memory may not pass this on any input: lines of any length
// are streamed, and only the key at a line's start decides anything.
constexpr long kPeakBoundKiB = 4096;

struct Measured {
  long peakRssKiB;
  double cpuSeconds;
  RunResult last;  // the last run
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

// Runs zp5 `runs` times on the zp5.ini already in `scratch` and keeps the
// largest peak memory and the smallest CPU time (the least disturbed run).
// A child's peak resident memory counts, from before its exec, the pages it
// shares with this process: so the configuration must have been written and
// let go, and this process must be small when it forks.
Measured MeasureRunIn(const Scratch& scratch, int runs = 1, const RunOptions& options = {}) {
  ::malloc_trim(0);
  const long parentKiB = ResidentKiB();
  constexpr long kSmallParentKiB = 16 * 1024;
  if (!kUnderAsan) {
    EXPECT_LT(parentKiB, kSmallParentKiB) << "the test process is too large to measure a child";
  }
  Measured measured{0, 0.0, {}};
  for (int i = 0; i < runs; ++i) {
    measured.last = RunZp5(scratch, options);
    measured.peakRssKiB = std::max(measured.peakRssKiB, measured.last.peakRssKiB);
    measured.cpuSeconds =
        i == 0 ? measured.last.cpuSeconds : std::min(measured.cpuSeconds, measured.last.cpuSeconds);
  }
  std::printf("    %11ju bytes of zp5.ini: peak RSS %6ld KiB, CPU %.3f s (this process: %ld KiB)\n",
              static_cast<uintmax_t>(fs::file_size(scratch.work() / "zp5.ini")),
              measured.peakRssKiB, measured.cpuSeconds, parentKiB);
  return measured;
}

// The same on the configuration `makeIni` gives, which must run to status 0.
Measured MeasureRun(const std::function<std::string()>& makeIni, int runs = 1) {
  Scratch scratch;
  WriteFile(scratch.work() / "zp5.ini", makeIni());
  Measured measured = MeasureRunIn(scratch, runs);
  EXPECT_EQ(measured.last.status, 0) << measured.last.what << "\n" << measured.last.stderrText;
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

TEST(Cost, PeakMemoryDoesNotGrowWithTheLongestLine) {
  SKIP_MEMORY_FIGURES_UNDER_ASAN();
  const Measured small = MeasureRun([] { return LongLineConfig(1'000); });
  const Measured large = MeasureRun([] { return LongLineConfig(100 * kMiB); });
  EXPECT_LE(small.peakRssKiB, kPeakBoundKiB);
  EXPECT_LE(large.peakRssKiB, kPeakBoundKiB) << "a 100 MB line";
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

// ---------------------------------------------------------------------------
// Memory: the bound on inputs of a gigabyte. Both the configuration and the
// expected output are streams of pieces, written to disk and compared there,
// so that this process stays small; the files go with the scratch folder.
// ---------------------------------------------------------------------------

using Emit = std::function<void(std::string_view)>;
using Stream = std::function<void(const Emit&)>;

// Emits `size` bytes of `pattern` repeated, in blocks of about a MiB.
void EmitRepeated(const Emit& emit, std::string_view pattern, std::size_t size) {
  std::string block;
  while (block.size() + pattern.size() <= kMiB) {
    block += pattern;
  }
  for (; size >= block.size(); size -= block.size()) {
    emit(block);
  }
  emit(std::string_view(block).substr(0, size));
}

// Gathers small pieces into blocks of about a MiB before passing them on.
class Gather {
 public:
  explicit Gather(const Emit& emit) : emit_(emit) {}
  ~Gather() { emit_(block_); }
  Gather(const Gather&) = delete;
  Gather& operator=(const Gather&) = delete;
  void operator()(std::string_view piece) {
    block_ += piece;
    if (block_.size() >= kMiB) {
      emit_(block_);
      block_.clear();
    }
  }

 private:
  const Emit& emit_;
  std::string block_;
};

void WriteStream(const fs::path& path, const Stream& stream) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << "cannot write " << path;
  bool good = true;
  stream([&](std::string_view piece) {
    good = good && std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
  });
  good = std::fclose(file) == 0 && good;
  ASSERT_TRUE(good) << "cannot write " << path;
}

// Where the file first differs from the stream; empty when they are equal.
std::string StreamDifference(const fs::path& path, const Stream& stream) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return "cannot read " + path.string();
  }
  std::string difference;
  uintmax_t at = 0;
  std::string got;
  stream([&](std::string_view expected) {
    if (!difference.empty()) {
      return;
    }
    got.resize(expected.size());
    got.resize(std::fread(got.data(), 1, expected.size(), file));
    if (got != expected) {
      difference = "at byte " + std::to_string(at) + " and after: " + Difference(expected, got);
    }
    at += expected.size();
  });
  if (difference.empty() && std::fgetc(file) != EOF) {
    difference = "more than the " + std::to_string(at) + " bytes expected";
  }
  std::fclose(file);
  return difference;
}

// One short line of four kinds in turn, and what it puts into the output.
struct ShortLine {
  std::string_view line;
  std::string_view copied;
};
constexpr ShortLine kShortLines[] = {
    {"CString=ab\n", "ab\n"}, {"; c\n", ""}, {"CString=\n", "\n"}, {"z\n", ""}};

// `lines` lines in all: the output name, short lines, the two numbers, short
// lines. emitLine gets each line and what it puts into the output, `table`
// for the "minZP5=" line.
void EmitShortLines(std::size_t lines, std::string_view table,
                    const std::function<void(const ShortLine&)>& emitLine) {
  const std::size_t half = lines / 2;
  emitLine({"OutFile=t.c\n", ""});
  for (std::size_t i = 1; i < lines; ++i) {
    if (i == half) {
      emitLine({"maxZP5=256\n", ""});
    } else if (i == half + 1) {
      emitLine({"minZP5=0\n", table});
    } else {
      emitLine(kShortLines[i % 4]);
    }
  }
}

struct MemoryCase {
  std::string name;
  Stream ini;
  int status;
  std::string stderrText;
  Stream out;  // null: no output file may appear
};

constexpr std::size_t kShortLineCount = 100'000'000;

std::vector<MemoryCase> MemoryCases() {
  const std::string rows = HeaderAndRows();
  std::vector<MemoryCase> cases;
  cases.push_back({"OneGigabyteCStringLine",
                   [](const Emit& emit) {
                     emit("OutFile=t.c\nCString=");
                     EmitRepeated(emit, LongValue(4096), kGiB);
                     emit("\nmaxZP5=256\nminZP5=0\n");
                   },
                   0, "",
                   [rows](const Emit& emit) {
                     EmitRepeated(emit, LongValue(4096), kGiB);
                     emit("\n" + rows);
                   }});
  // Half a gigabyte of leading zeros, 256, the point and half a gigabyte of
  // zeros, then a 9: the zeros before 256 are no digits, and the 9 lies far
  // beyond the 18th, so the value is 256.
  cases.push_back({"OneGigabyteNumberLine",
                   [](const Emit& emit) {
                     emit("OutFile=t.c\nmaxZP5=");
                     EmitRepeated(emit, "0", kGiB / 2);
                     emit("256.");
                     EmitRepeated(emit, "0", kGiB / 2);
                     emit("9\nminZP5=0\n");
                   },
                   0, "", [rows](const Emit& emit) { emit(rows); }});
  // A name far longer than the system takes: refused, never held whole.
  cases.push_back({"OneGigabyteOutFileLine",
                   [](const Emit& emit) {
                     emit("OutFile=");
                     EmitRepeated(emit, "name", kGiB);
                     emit("\nmaxZP5=256\nminZP5=0\n");
                   },
                   2, kCannotOpenOutput, nullptr});
  cases.push_back(
      {"AHundredMillionShortLines",
       [](const Emit& emit) {
         Gather gather(emit);
         EmitShortLines(kShortLineCount, "", [&gather](const ShortLine& l) { gather(l.line); });
       },
       0, "",
       [rows](const Emit& emit) {
         Gather gather(emit);
         EmitShortLines(kShortLineCount, rows, [&gather](const ShortLine& l) { gather(l.copied); });
       }});
  return cases;
}

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class Bounded : public testing::TestWithParam<MemoryCase> {};

TEST_P(Bounded, PeakMemoryStaysWithinTheBound) {
  SKIP_MEMORY_FIGURES_UNDER_ASAN();
  const MemoryCase& c = GetParam();
  Scratch scratch;
  // A case's configuration and output take up to 2 GiB of disk; a machine
  // short of room cannot run it, which says nothing about zp5.
  if (const std::string why = NoRoomFor(scratch.work(), std::uintmax_t{3} * kGiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  WriteStream(scratch.work() / "zp5.ini", c.ini);
  RunOptions options;
  // Far above the bound: a run that holds a whole line fails here rather
  // than taking gigabytes from a shared machine.
  options.addressSpaceLimit = kGiB;
  options.timeLimit = std::chrono::seconds(300);
  const Measured measured = MeasureRunIn(scratch, 1, options);
  const RunResult& run = measured.last;

  EXPECT_LE(measured.peakRssKiB, kPeakBoundKiB);
  EXPECT_EQ(run.status, c.status) << run.what;
  EXPECT_EQ(run.stdoutText, "");
  EXPECT_EQ(Difference(c.stderrText, run.stderrText), "");
  const fs::path out = scratch.work() / "t.c";
  if (c.out) {
    EXPECT_EQ(StreamDifference(out, c.out), "") << "in t.c";
  } else {
    EXPECT_FALSE(fs::exists(fs::symlink_status(out))) << "t.c was written";
  }
  EXPECT_EQ(StreamDifference(scratch.work() / "zp5.ini", c.ini), "") << "zp5.ini changed";
}

INSTANTIATE_TEST_SUITE_P(Memory, Bounded, testing::ValuesIn(MemoryCases()),
                         [](const testing::TestParamInfo<MemoryCase>& caseInfo) {
                           return caseInfo.param.name;
                         });

}  // namespace
