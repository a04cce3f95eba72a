// Injected system-call failures, under strace: every open, read, write,
// close, stat and lock (fcntl, flock) of zp5.ini, the output file or the
// console fails in turn, with EIO, ENOSPC, EINTR and EACCES, on a small
// configuration, on one of a few MB (several read chunks in every scan) and
// on one without a "minZP5=" line.
//
// A clean traced run lists the calls first; strace's -P keeps the count to
// the calls on those files, so the dynamic loader's own opens and reads are
// never among them. Each failing run is then held to the rules for its
// failure, stated here from the failure alone:
// - a failed open of zp5.ini, or of the fstat that makes sure it is a
//   regular file: the Russian message on standard output, and status 1
//   before the output exists, or 3 with "Check papametrs K and maxAmpl." and
//   an empty output after;
// - a failed read of zp5.ini: "Cannot read zp5.ini.", status 1 before the
//   output exists, or 3 after, with every line read before the failure
//   handled and its output flushed; an interrupted read is retried;
// - a failed close of zp5.ini changes nothing, nor does a failed stat of it
//   by name (the output's guard) or a failed change of its flags;
// - a failed open of the output, or of the fstat after it: "Cannot open
//   output file.", status 2, and no output file (the run created it, so it
//   removes it);
// - a failed lock of the output changes nothing: the run goes on unlocked;
//   refused with EACCES, as when another process holds it, the run writes
//   the notice of its wait on standard error and goes on once it has the lock;
// - a failed write or close of the output: "Cannot write output file.",
//   status 2; on a stop that fails already (no "minZP5=" line), the stop's
//   message and status stand, and the failed write may be reported too;
// - a failed write to the console changes neither the status nor the file;
// - any other interrupted call may be made again, or fail as above.
// After every run: no signal ended it, zp5.ini is byte-identical, the folder
// holds nothing else, the output was closed before the first message, and
// each message went out in one write. The runs that write messages run once
// more for each message, with that write failing too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run_zp5.h"

namespace {

using namespace zp5test;

// ---------------------------------------------------------------------------
// Configurations and the output they give, line by line
// ---------------------------------------------------------------------------

constexpr std::string_view kCStringKey = "CString=";

struct Config {
  std::vector<std::string> lines;  // each with its LF
  // What the second and third scans make of the lines: the complete output,
  // and after each line how far into zp5.ini and into the output it reaches.
  std::string ini = {};
  std::string out = {};
  bool hasMinZP5 = false;
  std::vector<std::size_t> iniEnd = {};
  std::vector<std::size_t> outEnd = {};
};

Config MakeConfig(std::vector<std::string> lines) {
  Config config{std::move(lines)};
  for (const std::string& line : config.lines) {
    if (line.starts_with(kCStringKey)) {
      std::string value = line.substr(kCStringKey.size());
      std::erase(value, '\r');  // the configuration is DOS text: every CR is dropped
      config.out += value;
    } else if (line.starts_with("minZP5=") && !config.hasMinZP5) {
      config.out += HeaderAndRows();  // every configuration here has 256 and 0
      config.hasMinZP5 = true;
    }
    config.ini += line;
    config.iniEnd.push_back(config.ini.size());
    config.outEnd.push_back(config.out.size());
  }
  return config;
}

// The output a run stopped by a read failure keeps, when the second and
// third scans had read the first `read` bytes of zp5.ini: at least that of
// every line read whole; at most as much again as a "CString=" line cut at
// the failure may have copied of its value.
struct OutputSpan {
  std::size_t least = 0;
  std::size_t most = 0;
};

OutputSpan OutputAfterReading(const Config& config, std::size_t read) {
  OutputSpan span;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < config.lines.size(); ++i) {
    if (config.iniEnd[i] > read) {
      const std::size_t cut = read - lineStart;
      const std::string& line = config.lines[i];
      span.most = span.least;
      if (line.starts_with(kCStringKey) && cut > kCStringKey.size()) {
        span.most += cut - kCStringKey.size();
      }
      return span;
    }
    span.least = config.outEnd[i];
    lineStart = config.iniEnd[i];
  }
  span.most = span.least;
  return span;
}

Config SmallConfig() {
  return MakeConfig({"OutFile=t.c\n", "CString=const unsigned char t[256] = {\n", "maxZP5=256\n",
                     "minZP5=0\n", "CString=};\n"});
}

Config NoMinZP5Config() {
  return MakeConfig({"OutFile=t.c\n", "CString=lead 1\n", "maxZP5=256\n", "CString=lead 2\n"});
}

// About 4 MB: "CString=" lines of many lengths, some of them longer than a
// read chunk, and comment lines, a quarter of them ending in CR LF, with the
// output name after the first MB, so that every scan reads several chunks
// and lines run across them.
Config BigConfig() {
  std::vector<std::string> lines;
  std::size_t size = 0;
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  auto fill = [&](std::size_t upTo) {
    while (size < upTo) {
      const uint32_t draw = next();
      const std::size_t length = draw % 64 == 0 ? 300'000 + draw % 400'000 : draw % 200;
      std::string text(length, ' ');
      for (std::size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>('!' + (i * 7 + draw) % 90);  // printable, no key at the start
      }
      const char* end = (draw >> 3) % 4 == 0 ? "\r\n" : "\n";
      lines.push_back((draw % 3 == 0 ? "; " : "CString=") + text + end);
      size += lines.back().size();
    }
  };
  fill(1'200'000);
  lines.emplace_back("OutFile=t.c\n");
  fill(1'800'000);
  lines.emplace_back("maxZP5=256\n");
  fill(2'200'000);
  lines.emplace_back("minZP5=0\n");
  fill(4'000'000);
  return MakeConfig(std::move(lines));
}

// ---------------------------------------------------------------------------
// strace and its log
// ---------------------------------------------------------------------------

// The calls each failure family names, and all of them are traced.
enum class Family : uint8_t { kOpen, kRead, kWrite, kClose, kStat, kLock };

const std::vector<std::string>& FamilyCalls(Family family) {
  static const std::vector<std::string> open = {"openat", "open", "creat"};
  static const std::vector<std::string> read = {"read", "readv", "pread64", "preadv", "preadv2"};
  static const std::vector<std::string> write = {"write", "writev", "pwrite64", "pwritev",
                                                 "pwritev2"};
  static const std::vector<std::string> close = {"close"};
  static const std::vector<std::string> stat = {
      "fstat", "newfstatat", "statx", "stat", "lstat", "fstat64", "stat64", "lstat64", "fstatat64"};
  static const std::vector<std::string> lock = {"fcntl", "fcntl64", "flock"};
  switch (family) {
    case Family::kOpen:
      return open;
    case Family::kRead:
      return read;
    case Family::kWrite:
      return write;
    case Family::kClose:
      return close;
    case Family::kStat:
      return stat;
    case Family::kLock:
      return lock;
  }
  return close;
}

bool InFamily(Family family, const std::string& name) {
  const auto& calls = FamilyCalls(family);
  return std::find(calls.begin(), calls.end(), name) != calls.end();
}

Family FamilyOf(const std::string& name) {
  constexpr std::array<Family, 5> kFamilies = {Family::kOpen, Family::kRead, Family::kWrite,
                                               Family::kStat, Family::kLock};
  const auto* family = std::find_if(kFamilies.begin(), kFamilies.end(),
                                    [&name](Family f) { return InFamily(f, name); });
  return family != kFamilies.end() ? *family : Family::kClose;
}

// Every call of the families; "?" lets strace pass over the names a
// processor does not have (aarch64 has no open or creat).
std::string TraceSet() {
  std::string set;
  for (const Family family : {Family::kOpen, Family::kRead, Family::kWrite, Family::kClose,
                              Family::kStat, Family::kLock}) {
    for (const std::string& name : FamilyCalls(family)) {
      set += (set.empty() ? "?" : ",?") + name;
    }
  }
  return set;
}

enum class Target : uint8_t { kOther, kIni, kOutput, kStdout, kStderr };

bool IsConsole(Target target) { return target == Target::kStdout || target == Target::kStderr; }

struct Call {
  std::string name;
  int number = 0;  // among the traced calls of this name, from 1: strace's when=
  Target target = Target::kOther;
  long long result = 0;  // -1 on failure
  int fd = -1;           // the descriptor used, or the one an open gave
  bool byName = false;   // the file was named, not given by a descriptor
  bool injected = false;
};

// One failure to inject: strace's when= for the call `name`.
struct Injection {
  std::string name;
  int number;
};

class Tracer {
 public:
  Tracer(const Scratch& scratch, std::string outName)
      : scratch_(scratch), outName_(std::move(outName)) {}

  fs::path log() const { return scratch_.root() / "trace"; }

  // The strace command in front of zp5: every call of TraceSet() on
  // zp5.ini, the output or the console files is traced; `failures` fail
  // with `error`.
  std::vector<std::string> Command(const std::vector<Injection>& failures,
                                   const std::string& error) const {
    std::vector<std::string> command = {"strace", "-f", "--quiet=all", "-y", "-s",
                                        "0",      "-o", log(),         "-e", "trace=" + TraceSet()};
    // Both the names as zp5 opens them (relative to its folder) and the
    // full paths a descriptor shows.
    for (const fs::path& path : {fs::path("zp5.ini"), fs::path(outName_), iniPath(), outPath(),
                                 scratch_.stdoutFile(), scratch_.stderrFile()}) {
      command.emplace_back("-P");
      command.emplace_back(path.string());
    }
    // Failures of the same call go into one injection: first..last+step.
    std::vector<Injection> sorted = failures;
    std::sort(sorted.begin(), sorted.end(),
              [](const Injection& a, const Injection& b) { return a.name < b.name; });
    for (std::size_t i = 0; i < sorted.size();) {
      std::size_t j = i;
      std::vector<int> numbers;
      for (; j < sorted.size() && sorted[j].name == sorted[i].name; ++j) {
        numbers.push_back(sorted[j].number);
      }
      std::sort(numbers.begin(), numbers.end());
      std::string when = std::to_string(numbers.front());
      if (numbers.size() == 2) {
        when += ".." + std::to_string(numbers.back()) + "+" +
                std::to_string(numbers.back() - numbers.front());
      }
      EXPECT_LE(numbers.size(), 2u) << "at most two failures of one call";
      command.emplace_back("-e");
      command.emplace_back("inject=" + sorted[i].name + ":error=" + error + ":when=" + when);
      i = j;
    }
    command.emplace_back(ZP5_EXE);
    return command;
  }

  // The calls of the last run, in order.
  std::vector<Call> Calls() const {
    std::vector<Call> calls;
    std::map<std::string, int> numbers;
    std::string text = ReadFile(log());
    std::size_t from = 0;
    while (from < text.size()) {
      std::size_t to = text.find('\n', from);
      if (to == std::string::npos) {
        to = text.size();
      }
      Call call;
      if (Parse(std::string_view(text).substr(from, to - from), call)) {
        call.number = ++numbers[call.name];
        calls.push_back(call);
      }
      from = to + 1;
    }
    return calls;
  }

 private:
  fs::path iniPath() const { return scratch_.work() / "zp5.ini"; }
  fs::path outPath() const { return scratch_.work() / outName_; }

  Target TargetOf(std::string_view path) const {
    if (path == iniPath().string()) {
      return Target::kIni;
    }
    if (path == outPath().string()) {
      return Target::kOutput;
    }
    if (path == scratch_.stdoutFile().string()) {
      return Target::kStdout;
    }
    if (path == scratch_.stderrFile().string()) {
      return Target::kStderr;
    }
    return Target::kOther;
  }

  // "PID name(FD</path>, ...) = RESULT" or "PID openat(AT_FDCWD</dir>,
  // "name", ...) = FD</path>", with " (INJECTED)" after an injected failure.
  bool Parse(std::string_view line, Call& call) const {
    const std::size_t nameAt = line.find_first_not_of("0123456789 ");
    const std::size_t open = line.find('(');
    const std::size_t equals = line.rfind(" = ");
    if (nameAt == std::string_view::npos || open == std::string_view::npos ||
        equals == std::string_view::npos || open < nameAt) {
      return false;
    }
    const std::string_view result = line.substr(equals + 3);
    if (result.empty() || (result[0] != '-' && (result[0] < '0' || result[0] > '9'))) {
      return false;
    }
    call.name = std::string(line.substr(nameAt, open - nameAt));
    const std::string_view args = line.substr(open + 1, equals - open - 1);
    call.result =
        std::strtoll(std::string(result.substr(0, result.find(' '))).c_str(), nullptr, 10);
    call.injected = result.find("(INJECTED)") != std::string_view::npos;
    auto pathAfter = [](std::string_view text, std::size_t at) {
      const std::size_t start = text.find('<', at);
      const std::size_t end = text.find('>', start);
      return start == std::string_view::npos || end == std::string_view::npos
                 ? std::string_view()
                 : text.substr(start + 1, end - start - 1);
    };
    // A name, relative to the folder or full ("AT_FDCWD</dir>, "name"" or
    // ""name""), or a descriptor ("3</path>").
    call.byName = args.starts_with('"') || args.starts_with("AT_FDCWD");
    if (call.byName) {
      const std::size_t quote = args.find('"');
      const std::size_t endQuote = args.find('"', quote + 1);
      const std::string_view name = args.substr(quote + 1, endQuote - quote - 1);
      call.target = name == "zp5.ini"  ? Target::kIni
                    : name == outName_ ? Target::kOutput
                                       : TargetOf(name);
      if (FamilyOf(call.name) == Family::kOpen && call.result >= 0) {
        call.fd = static_cast<int>(call.result);
      }
    } else {
      call.fd =
          std::atoi(std::string(args.substr(0, args.find_first_not_of("0123456789"))).c_str());
      call.target = TargetOf(pathAfter(args, 0));
    }
    return true;
  }

  const Scratch& scratch_;
  std::string outName_;
};

// Runs strace once in front of true(1), with the options the tests use:
// true when strace can trace and inject here; otherwise `why` says why not.
bool StraceWorks(std::string& why) {
  Scratch scratch("zp5-faults-");
  RunOptions options;
  options.command = {
      "strace",    "-f", "--quiet=all", "-y", "-s",          "0",  "-o",
      "/dev/null", "-P", "/dev/null",   "-e", "trace=write", "-e", "inject=write:error=EIO:when=1",
      "true"};
  const RunResult run = RunZp5(scratch, options);
  if (run.status == kExecFailedStatus) {
    why = "strace is not installed";
  } else if (run.status != 0) {
    why = "strace cannot trace here (" + run.what + "): " + run.stderrText;
  }
  return run.status == 0;
}

#define SKIP_WITHOUT_STRACE()                   \
  do {                                          \
    static std::string why;                     \
    static const bool works = StraceWorks(why); \
    if (!works) {                               \
      GTEST_SKIP() << why;                      \
    }                                           \
  } while (false)

// ---------------------------------------------------------------------------
// What a run must end with
// ---------------------------------------------------------------------------

enum class OutputRule : uint8_t {
  kNone,        // no output file
  kExactly,     // exactly `text`
  kSpan,        // the start of the complete output, of a length within `span`
  kStartIfAny,  // if there is a file, it holds the start of the complete output
};

struct Outcome {
  std::string rule;  // the rule it follows, for messages
  int status = 0;
  std::vector<std::string> stdoutMessages = {};
  std::vector<std::string> stderrMessages = {};
  OutputRule output = OutputRule::kNone;
  std::string text = {};
  OutputSpan span = {};
  bool stdoutChecked = true;  // false for a stream whose write was made to fail
  bool stderrChecked = true;
  bool noticeFirst =
      false;  // the first message is the notice of a wait, made while the output is open
};

std::string Joined(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& message : messages) {
    text += message;
  }
  return text;
}

// How the run differs from the outcome; empty when it does not.
std::string Mismatch(const Outcome& expected, const Config& config, const RunResult& run,
                     const fs::path& outPath) {
  std::string why;
  if (run.status != expected.status) {
    why += "status " + std::to_string(expected.status) + " expected, got " + run.what + "\n";
  }
  if (expected.stdoutChecked) {
    if (const std::string d = Difference(Joined(expected.stdoutMessages), run.stdoutText);
        !d.empty()) {
      why += "stdout: " + d + "\n";
    }
  }
  if (expected.stderrChecked) {
    if (const std::string d = Difference(Joined(expected.stderrMessages), run.stderrText);
        !d.empty()) {
      why += "stderr: " + d + "\n";
    }
  }
  const bool written = fs::exists(fs::symlink_status(outPath));
  const std::string out = written ? ReadFile(outPath) : "";
  switch (expected.output) {
    case OutputRule::kNone:
      if (written) {
        why += "an output file of " + std::to_string(out.size()) + " bytes was written\n";
      }
      break;
    case OutputRule::kExactly:
      if (!written) {
        why += "no output file\n";
      } else if (const std::string d = Difference(expected.text, out); !d.empty()) {
        why += "output: " + d + "\n";
      }
      break;
    case OutputRule::kSpan:
    case OutputRule::kStartIfAny:
      if (!written) {
        if (expected.output == OutputRule::kSpan) {
          why += "no output file\n";
        }
      } else if (const std::string d = Difference(config.out.substr(0, out.size()), out);
                 !d.empty()) {
        why += "output is not the start of the complete one: " + d + "\n";
      } else if (expected.output == OutputRule::kSpan &&
                 (out.size() < expected.span.least || out.size() > expected.span.most)) {
        why += "output of " + std::to_string(out.size()) + " bytes, expected " +
               std::to_string(expected.span.least) + " to " + std::to_string(expected.span.most) +
               "\n";
      }
      break;
  }
  return why;
}

Outcome CleanOutcome(const Config& config) {
  if (config.hasMinZP5) {
    return {"a run without failures", 0, {}, {}, OutputRule::kExactly, config.out};
  }
  return {"no \"minZP5=\" line", 3, {}, {kCheckParameters}, OutputRule::kExactly, config.out};
}

// Where a call stands in the clean run: before the output was created (the
// first scan), and how much of zp5.ini the current scan had read.
struct Place {
  bool beforeOutput = true;
  std::size_t iniRead = 0;
};

std::vector<Place> Places(const std::vector<Call>& calls) {
  std::vector<Place> places;
  Place place;
  for (const Call& call : calls) {
    places.push_back(place);
    const Family family = FamilyOf(call.name);
    if (call.target == Target::kOutput && family == Family::kOpen && call.result >= 0) {
      place.beforeOutput = false;
    }
    if (call.target == Target::kIni && family == Family::kOpen) {
      place.iniRead = 0;
    }
    if (call.target == Target::kIni && family == Family::kRead && call.result > 0) {
      place.iniRead += static_cast<std::size_t>(call.result);
    }
  }
  return places;
}

// The outcomes allowed when `call`, at `place` of the clean run, fails with
// `error`.
std::vector<Outcome> Allowed(const Config& config, const Call& call, const Place& place,
                             const std::string& error) {
  const Outcome clean = CleanOutcome(config);
  const Family family = FamilyOf(call.name);
  std::vector<Outcome> failed;
  switch (call.target) {
    case Target::kIni:
      if (family == Family::kLock || (family == Family::kStat && call.byName)) {
        return {clean};  // the flags of a regular file, and the output's guard
      }
      if (family == Family::kOpen || family == Family::kStat) {
        if (place.beforeOutput) {
          failed.push_back({"zp5.ini cannot be opened in the first scan", 1, {kCannotOpenIni}, {}});
        } else {
          failed.push_back({"zp5.ini cannot be opened in the second scan",
                            3,
                            {kCannotOpenIni},
                            {kCheckParameters},
                            OutputRule::kExactly,
                            ""});
        }
      } else if (family == Family::kRead) {
        if (error == "EINTR") {
          return {clean};  // an interrupted read is retried
        }
        if (place.beforeOutput) {
          failed.push_back({"a read of zp5.ini fails in the first scan", 1, {}, {kCannotReadIni}});
        } else {
          Outcome stop{"a read of zp5.ini fails in the second or third scan",
                       3,
                       {},
                       {kCannotReadIni},
                       OutputRule::kSpan};
          stop.span = OutputAfterReading(config, place.iniRead);
          failed.push_back(stop);
        }
      } else {
        return {clean};  // nothing is lost when zp5.ini, read to its end, fails to close
      }
      break;
    case Target::kOutput:
      if (family == Family::kLock && error == "EACCES") {
        // The lock is held by another process: the run says so, waits for
        // it, then goes on as usual.
        Outcome told = clean;
        told.rule = "a lock held elsewhere is waited for, with a notice";
        told.stderrMessages.insert(told.stderrMessages.begin(),
                                   LfLine(zp5::messages::WaitingForOutput("t.c")));
        told.noticeFirst = true;
        return {told};
      }
      if (family == Family::kLock) {
        return {clean};  // the run goes on unlocked, or waits again after an interruption
      }
      if (family == Family::kOpen || family == Family::kStat) {
        failed.push_back({"the output cannot be opened", 2, {}, {kCannotOpenOutput}});
      } else if (clean.status == 0) {
        failed.push_back(
            {"the output cannot be written", 2, {}, {kCannotWriteOutput}, OutputRule::kStartIfAny});
      } else {
        // The run stops with status 3 already: its message stands, and the
        // failed write may be reported as well, with status 2 or 3.
        for (const int status : {3, 2}) {
          failed.push_back({"the output cannot be written on a stop",
                            status,
                            {},
                            {kCheckParameters, kCannotWriteOutput},
                            OutputRule::kStartIfAny});
          failed.push_back({"the output cannot be written on a stop",
                            status,
                            {},
                            {kCannotWriteOutput, kCheckParameters},
                            OutputRule::kStartIfAny});
        }
        failed.push_back({"the output cannot be written on a stop",
                          3,
                          {},
                          {kCheckParameters},
                          OutputRule::kStartIfAny});
      }
      break;
    case Target::kStdout:
    case Target::kStderr: {
      Outcome unchanged = clean;
      unchanged.rule = "a console failure changes nothing";
      (call.target == Target::kStdout ? unchanged.stdoutChecked : unchanged.stderrChecked) = false;
      return {unchanged};
    }
    case Target::kOther:
      return {clean};
  }
  if (error == "EINTR") {
    failed.push_back(clean);  // an interrupted call may be made again
  }
  return failed;
}

// The order of the calls: the output, once created, is closed before any
// message is written (but the notice of a wait for its lock), and each
// message goes out in one write.
std::string OrderMismatch(const std::vector<Call>& calls, const Outcome& outcome) {
  std::string why;
  bool messageWritten = false;
  std::vector<long long> stdoutWrites;
  std::vector<long long> stderrWrites;
  for (const Call& call : calls) {
    if (IsConsole(call.target) && FamilyOf(call.name) == Family::kWrite) {
      const bool notice =
          outcome.noticeFirst && call.target == Target::kStderr && stderrWrites.empty();
      messageWritten = messageWritten || !notice;
      (call.target == Target::kStdout ? stdoutWrites : stderrWrites).push_back(call.result);
    } else if (call.target == Target::kOutput && messageWritten) {
      why += call.name + " on the output after a message was written\n";
    }
  }
  auto sameSizes = [](const std::vector<std::string>& messages,
                      const std::vector<long long>& writes) {
    if (messages.size() != writes.size()) {
      return false;
    }
    for (std::size_t i = 0; i < writes.size(); ++i) {
      if (static_cast<long long>(messages[i].size()) != writes[i]) {
        return false;
      }
    }
    return true;
  };
  if (outcome.stdoutChecked && !sameSizes(outcome.stdoutMessages, stdoutWrites)) {
    why += std::to_string(outcome.stdoutMessages.size()) + " message(s) on stdout, but " +
           std::to_string(stdoutWrites.size()) + " write(s)\n";
  }
  if (outcome.stderrChecked && !sameSizes(outcome.stderrMessages, stderrWrites)) {
    why += std::to_string(outcome.stderrMessages.size()) + " message(s) on stderr, but " +
           std::to_string(stderrWrites.size()) + " write(s)\n";
  }
  return why;
}

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------

struct FaultCase {
  std::string configName;
  // cppcheck-suppress unusedStructMember ; called in Injected::SetUp, through GetParam()
  Config (*makeConfig)();
  Family family;
  std::string error;
};

std::string FamilyName(Family family) {
  switch (family) {
    case Family::kOpen:
      return "Open";
    case Family::kRead:
      return "Read";
    case Family::kWrite:
      return "Write";
    case Family::kClose:
      return "Close";
    case Family::kStat:
      return "Stat";
    case Family::kLock:
      return "Lock";
  }
  return "";
}

// Runs zp5 under strace in `scratch` with `failures` failing with `error`;
// returns the run and leaves the calls it made in `calls`. The folder must
// then hold zp5.ini, unchanged, and at most the output t.c.
RunResult RunTraced(const Scratch& scratch, const Config& config,
                    const std::vector<Injection>& failures, const std::string& error,
                    std::vector<Call>& calls, RunOptions options = {}) {
  const Tracer tracer(scratch, "t.c");
  fs::remove(scratch.work() / "t.c");
  options.command = tracer.Command(failures, error);
  if (kUnderAsan) {
    options.environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");  // LSan cannot run traced
  }
  const RunResult run = RunZp5(scratch, options);
  calls = tracer.Calls();
  // Each failure asked for was made: no run passes for want of one.
  EXPECT_EQ(
      std::count_if(calls.begin(), calls.end(), [](const Call& call) { return call.injected; }),
      static_cast<std::ptrdiff_t>(failures.size()))
      << "failures made, of " << failures.size() << " asked for";
  EXPECT_EQ(run.signal, 0) << "ended by " << run.what;
  EXPECT_EQ(Difference(config.ini, ReadFile(scratch.work() / "zp5.ini")), "") << "zp5.ini changed";
  for (const auto& entry : fs::directory_iterator(scratch.work())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "zp5.ini" || name == "t.c") << name << " was left in the folder";
  }
  return run;
}

// Checks a run against the outcomes allowed; `what` says which run it was.
void CheckRun(const std::string& what, const std::vector<Outcome>& allowed, const Config& config,
              const Scratch& scratch, const RunResult& run, const std::vector<Call>& calls) {
  std::string why;
  for (const Outcome& outcome : allowed) {
    const std::string mismatch = Mismatch(outcome, config, run, scratch.work() / "t.c");
    if (mismatch.empty()) {
      const std::string order = OrderMismatch(calls, outcome);
      if (!order.empty()) {
        ADD_FAILURE() << what << " (" << outcome.rule << "), in the order of its calls:\n" << order;
      }
      return;
    }
    why += "- as " + outcome.rule + ": " + mismatch;
  }
  ADD_FAILURE() << what << " ends as no rule allows:\n" << why;
}

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.configName << ' ' << FamilyName(c.family) << ' ' << c.error;
}

class Injected : public testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    config_ = GetParam().makeConfig();
    WriteFile(scratch_.work() / "zp5.ini", config_.ini);
  }

  RunResult Run(const std::vector<Injection>& failures, std::vector<Call>& calls) {
    return RunTraced(scratch_, config_, failures, GetParam().error, calls);
  }
  void Check(const std::string& what, const std::vector<Outcome>& allowed, const RunResult& run,
             const std::vector<Call>& calls) {
    CheckRun(what, allowed, config_, scratch_, run, calls);
  }

  Scratch scratch_{"zp5-faults-"};
  Config config_;
};

std::string Describe(const Call& call) {
  static const char* const kTargets[] = {"another file", "zp5.ini", "the output", "stdout",
                                         "stderr"};
  return call.name + " #" + std::to_string(call.number) + " (on " +
         kTargets[static_cast<int>(call.target)] + ")";
}

TEST_P(Injected, EveryCallFailsInTurn) {
  SKIP_WITHOUT_STRACE();
  const FaultCase& c = GetParam();
  std::vector<Call> clean;
  const RunResult cleanRun = Run({}, clean);
  Check("the clean run", {CleanOutcome(config_)}, cleanRun, clean);
  const std::vector<Place> places = Places(clean);

  int failures = 0;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const Call& call = clean[i];
    if (!InFamily(c.family, call.name) || call.target == Target::kOther) {
      continue;
    }
    ++failures;
    const std::vector<Outcome> allowed = Allowed(config_, call, places[i], c.error);
    const Injection failure{call.name, call.number};
    std::vector<Call> calls;
    const RunResult run = Run({failure}, calls);
    const std::string what = Describe(call) + " failing with " + c.error;
    Check(what, allowed, run, calls);
    if (IsConsole(call.target)) {
      continue;
    }
    // The same failure with each message failing too: nothing else changes.
    const std::vector<Call> firstCalls = calls;
    for (const Call& message : firstCalls) {
      if (!IsConsole(message.target) || FamilyOf(message.name) != Family::kWrite) {
        continue;
      }
      std::vector<Outcome> unchanged = allowed;
      for (Outcome& outcome : unchanged) {
        (message.target == Target::kStdout ? outcome.stdoutChecked : outcome.stderrChecked) = false;
      }
      const RunResult twice = Run({failure, {message.name, message.number}}, calls);
      Check(what + ", and " + Describe(message) + " too", unchanged, twice, calls);
    }
  }
  EXPECT_GT(failures, 0) << "no " << FamilyName(c.family) << " call on the files was traced";
}

std::vector<FaultCase> FaultCases() {
  std::vector<FaultCase> cases;
  const std::pair<const char*, Config (*)()> configs[] = {
      {"Small", &SmallConfig}, {"Big", &BigConfig}, {"NoMinZP5", &NoMinZP5Config}};
  for (const auto& [name, make] : configs) {
    for (const Family family : {Family::kOpen, Family::kRead, Family::kWrite, Family::kClose,
                                Family::kStat, Family::kLock}) {
      for (const char* error : {"EIO", "ENOSPC", "EINTR", "EACCES"}) {
        // cppcheck-suppress useStlAlgorithm ; one case per error, as the loops around it
        cases.push_back({name, make, family, error});
      }
      if (family == Family::kLock) {
        cases.push_back({name, make, family, "ENOLCK"});  // a file system without locks
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, Injected, testing::ValuesIn(FaultCases()),
                         [](const testing::TestParamInfo<FaultCase>& caseInfo) {
                           return caseInfo.param.configName + FamilyName(caseInfo.param.family) +
                                  caseInfo.param.error;
                         });

// ---------------------------------------------------------------------------
// Closed console descriptors
// ---------------------------------------------------------------------------

// The descriptors zp5 opened its files on.
std::vector<int> OpenedDescriptors(const std::vector<Call>& calls) {
  std::vector<int> fds;
  for (const Call& call : calls) {
    if (FamilyOf(call.name) == Family::kOpen && call.target != Target::kOther && call.fd >= 0) {
      fds.push_back(call.fd);
    }
  }
  return fds;
}

// Started with standard input, output or error closed, zp5 opens none of
// its files on the console's descriptor.
TEST(ClosedConsole, NoFileTakesTheConsoleDescriptor) {
  SKIP_WITHOUT_STRACE();
  const Config config = SmallConfig();
  for (const int closed : {0, 1, 2}) {
    Scratch scratch("zp5-faults-");
    WriteFile(scratch.work() / "zp5.ini", config.ini);
    RunOptions options;
    (closed == 0 ? options.in : closed == 1 ? options.out : options.err) = Console::kClosed;
    std::vector<Call> calls;
    const std::string what = "descriptor " + std::to_string(closed) + " closed";
    const RunResult run = RunTraced(scratch, config, {}, "EIO", calls, options);
    CheckRun(what, {CleanOutcome(config)}, config, scratch, run, calls);
    const std::vector<int> fds = OpenedDescriptors(calls);
    EXPECT_GE(fds.size(), 3u) << what << ": zp5.ini twice and the output";
    for (const int fd : fds) {
      EXPECT_GT(fd, 2) << what << ": a file opened on descriptor " << fd;
    }
  }
}

// With standard output closed, the message of a failed second open of
// zp5.ini must not land in the output, which was created just before.
TEST(ClosedConsole, NoMessageLandsInTheOutput) {
  SKIP_WITHOUT_STRACE();
  const Config config = SmallConfig();
  Scratch scratch("zp5-faults-");
  WriteFile(scratch.work() / "zp5.ini", config.ini);
  RunOptions options;
  options.out = Console::kClosed;
  std::vector<Call> calls;
  RunTraced(scratch, config, {}, "EIO", calls, options);
  const auto secondOpen =
      std::find_if(calls.begin(), calls.end(), [seen = 0](const Call& call) mutable {
        return call.target == Target::kIni && FamilyOf(call.name) == Family::kOpen && ++seen == 2;
      });
  ASSERT_NE(secondOpen, calls.end()) << "zp5.ini was not opened twice";
  const RunResult run =
      RunTraced(scratch, config, {{secondOpen->name, secondOpen->number}}, "EIO", calls, options);
  Outcome stop{"zp5.ini cannot be opened in the second scan, stdout closed",
               3,
               {},
               {kCheckParameters},
               OutputRule::kExactly,
               ""};
  stop.stdoutChecked = false;
  CheckRun("the second open failing", {stop}, config, scratch, run, calls);
}

}  // namespace
