// Runs the built zp5 (or a tracer in front of it) in a scratch folder of its
// own, with the console streams set up as a test asks, and collects the exit
// status, both console texts and the child's rusage. Shared by the hostile
// and the fault tests; POSIX only.
#ifndef ZP5_TESTS_RUN_ZP5_H
#define ZP5_TESTS_RUN_ZP5_H

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "expected_messages.h"

namespace zp5test {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The messages zp5 writes, as a run on Linux in a UTF-8 locale shows them.
inline std::string LfLine(std::string_view message) { return std::string(message) + "\n"; }
inline const std::string kCannotOpenOutput = LfLine(zp5::messages::kCannotOpenOutput);
inline const std::string kCannotWriteOutput = LfLine(zp5::messages::kCannotWriteOutput);
inline const std::string kCannotReadIni = LfLine(zp5::messages::kCannotReadIni);
inline const std::string kCheckParameters = LfLine(zp5::messages::kCheckParameters);
inline const std::string kCannotOpenIni{zp5::messages::kCannotOpenIniUtf8};
inline const std::string kDomainStop = zp5::messages::FloatingPointStop("Domain", "\n");

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAsan = true;
#else
inline constexpr bool kUnderAsan = false;
#endif
#else
inline constexpr bool kUnderAsan = false;
#endif

inline constexpr std::size_t kMiB = std::size_t{1} << 20;
inline constexpr std::size_t kGiB = std::size_t{1} << 30;
inline constexpr auto kRunLimit = std::chrono::seconds(kUnderAsan ? 120 : 30);
// A child exit status that means "the fault cannot be shown here": the probe
// before exec found a file's permission ignored.
inline constexpr int kCannotShowStatus = 125;
// The child could not be set up, or the program could not be started.
inline constexpr int kSetupFailedStatus = 126;
inline constexpr int kExecFailedStatus = 127;
inline constexpr uid_t kNobody = 65534;

// ---------------------------------------------------------------------------
// Files and folders
// ---------------------------------------------------------------------------

// Why a case that writes `needed` bytes into `folder` cannot run here, or
// empty when it can: a machine short of disk room says nothing about zp5.
inline std::string NoRoomFor(const fs::path& folder, std::uintmax_t needed) {
  std::error_code ec;
  const fs::space_info room = fs::space(folder, ec);
  if (ec || room.available >= needed) {
    return {};
  }
  return "needs " + std::to_string(needed / kGiB) + " GiB free in " + folder.string() + ", has " +
         std::to_string(room.available / kMiB) + " MiB";
}

inline std::string ReadFile(const fs::path& path) {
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

inline void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// A fresh folder under the test temporary folder, removed afterwards.
class Scratch {
 public:
  explicit Scratch(const std::string& prefix = "zp5-hostile-") {
    std::string pattern = testing::TempDir() + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp failed for " << pattern;
    }
    root_ = fs::canonical(pattern);  // as a tracer shows it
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
  fs::path stdoutFile() const { return root_ / "stdout"; }
  fs::path stderrFile() const { return root_ / "stderr"; }

 private:
  fs::path root_;
};

// Where two byte strings first differ, shown briefly; empty when equal. Long
// outputs are never printed whole.
inline std::string Difference(std::string_view expected, std::string_view actual) {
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
    for (const char c : s.substr(std::min(from, s.size()), 48)) {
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

// The table of maxZP5=256, minZP5=0: entry a holds exactly a.
inline std::string HeaderAndRows(std::string_view maxText = "256", std::string_view minText = "0") {
  std::string text =
      "/*\tmaxZP5="s + std::string(maxText) + "\n\tminZP5=" + std::string(minText) + " */\n";
  for (int a = 0; a < 256; ++a) {
    text +=
        "   " + std::to_string(a) + (a < 255 ? "," : "") + "\t/* " + std::to_string(a) + "\t*/\n";
  }
  return text;
}

// ---------------------------------------------------------------------------
// Running zp5
// ---------------------------------------------------------------------------

struct RunResult {
  int status = -1;   // exit status; -1 after a signal or the time limit
  int signal = 0;    // the signal that ended the run, if one did
  std::string what;  // how the run ended, for messages
  std::string stdoutText;
  std::string stderrText;
  long peakRssKiB = 0;
  double cpuSeconds = 0.0;
  double seconds = 0.0;  // from the start to the end, as the clock on the wall runs
};

// What a console stream of the child is.
enum class Console : uint8_t {
  kFile,        // a file beside the work folder (standard input: the null device)
  kBrokenPipe,  // the write end of a pipe whose read end is already closed
  kClosed,      // no descriptor at all, as after 2>&-
  kGiven,       // standard input only: RunOptions::inFd, a descriptor of this process
};

struct RunOptions {
  bool asNobody = false;  // drop to uid/gid 65534 (only when root)
  // Checked after the drop: when this file's writability is not `probeWritable`,
  // the child ends with kCannotShowStatus instead of running zp5.
  const char* probeFile = nullptr;
  bool probeWritable = false;
  Console in = Console::kFile;
  int inFd = -1;  // for Console::kGiven
  Console out = Console::kFile;
  Console err = Console::kFile;
  rlim_t fileSizeLimit = RLIM_INFINITY;      // RLIMIT_FSIZE, as ulimit -f sets it
  rlim_t addressSpaceLimit = RLIM_INFINITY;  // RLIMIT_AS
  std::chrono::seconds timeLimit = kRunLimit;
  // The command to run, found on PATH when it holds no slash; empty: zp5 alone.
  std::vector<std::string> command;
  std::vector<std::string> environment;  // further NAME=value settings
};

namespace detail {

// In the child: makes `target` what `console` asks. `file` is an open
// descriptor (close-on-exec) for kFile, `pipeEnd` one for kBrokenPipe.
inline bool SetUpConsole(int target, Console console, int file, int pipeEnd) {
  switch (console) {
    case Console::kFile:
      return ::dup2(file, target) == target;
    case Console::kBrokenPipe:
      return ::dup2(pipeEnd, target) == target;
    case Console::kClosed:
      return ::close(target) == 0 || errno == EBADF;
    case Console::kGiven:
      return ::dup2(pipeEnd, target) == target;
  }
  return false;
}

}  // namespace detail

// Runs zp5 (or options.command) with no arguments in scratch.work(),
// LC_ALL=C.UTF-8, SIGPIPE and SIGXFSZ at their defaults, and the console as
// options say: standard input from the null device, standard output and
// error into scratch.stdoutFile() and scratch.stderrFile(), outside the folder.
//
// StartZp5 starts the run and FinishZp5 waits for it, so that several runs
// can go at once; RunZp5 does both.
struct Child {
  pid_t pid = -1;
  std::chrono::steady_clock::time_point started;
  std::string failure;  // why the child could not be started
};

inline Child StartZp5(const Scratch& scratch, const RunOptions& options = {}) {
  Child child;
  std::vector<std::string> command = options.command;
  if (command.empty()) {
    command.emplace_back(ZP5_EXE);
  }
  // A pipe nobody reads: its read end is closed before the child starts.
  int brokenPipe[2] = {-1, -1};
  const bool needPipe = options.out == Console::kBrokenPipe || options.err == Console::kBrokenPipe;
  if (needPipe) {
    if (::pipe2(brokenPipe, O_CLOEXEC) != 0) {
      child.failure = "pipe failed";
      return child;
    }
    ::close(brokenPipe[0]);
  }
  child.started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Opened close-on-exec: only the copies made by dup2 reach the program.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out =
        ::open(scratch.stdoutFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err =
        ::open(scratch.stderrFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0 || err < 0 || !detail::SetUpConsole(0, options.in, in, options.inFd) ||
        !detail::SetUpConsole(1, options.out, out, brokenPipe[1]) ||
        !detail::SetUpConsole(2, options.err, err, brokenPipe[1])) {
      ::_exit(kSetupFailedStatus);
    }
    if (options.asNobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(kSetupFailedStatus);
    }
    if (::chdir(scratch.work().c_str()) != 0) {
      ::_exit(kSetupFailedStatus);
    }
    if (options.probeFile != nullptr &&
        (::access(options.probeFile, W_OK) == 0) != options.probeWritable) {
      ::_exit(kCannotShowStatus);
    }
    const rlimit fileSize{options.fileSizeLimit, options.fileSizeLimit};
    const rlimit addressSpace{options.addressSpaceLimit, options.addressSpaceLimit};
    if ((options.fileSizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) ||
        (options.addressSpaceLimit != RLIM_INFINITY &&
         ::setrlimit(RLIMIT_AS, &addressSpace) != 0)) {
      ::_exit(kSetupFailedStatus);
    }
    // As a shell starts a program: the signals a failed write raises kill.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    for (const std::string& setting : options.environment) {
      ::putenv(const_cast<char*>(setting.c_str()));
    }
    std::vector<char*> argv;
    std::transform(command.begin(), command.end(), std::back_inserter(argv),
                   [](const std::string& word) { return const_cast<char*>(word.c_str()); });
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(kExecFailedStatus);
  }
  if (needPipe) {
    ::close(brokenPipe[1]);
  }
  if (pid < 0) {
    child.failure = "fork failed";
    return child;
  }
  child.pid = pid;
  return child;
}

inline RunResult FinishZp5(const Scratch& scratch, const Child& child,
                           const RunOptions& options = {}) {
  RunResult result;
  if (child.pid < 0) {
    result.what = child.failure;
    return result;
  }
  const pid_t pid = child.pid;
  int raw = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(pid, &raw, WNOHANG, &usage);
    if (done == pid) {
      break;
    }
    if (std::chrono::steady_clock::now() - child.started > options.timeLimit) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &raw, 0, &usage);
      result.what = "killed after the time limit";
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - child.started).count();
  if (WIFEXITED(raw)) {
    result.status = WEXITSTATUS(raw);
    result.what = "exit status " + std::to_string(result.status);
  } else {
    result.signal = WTERMSIG(raw);
    result.what =
        "signal " + std::to_string(result.signal) + " (" + ::strsignal(result.signal) + ")";
  }
  if (options.out == Console::kFile) {
    result.stdoutText = ReadFile(scratch.stdoutFile());
  }
  if (options.err == Console::kFile) {
    result.stderrText = ReadFile(scratch.stderrFile());
  }
  result.peakRssKiB = usage.ru_maxrss;
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return result;
}

inline RunResult RunZp5(const Scratch& scratch, const RunOptions& options = {}) {
  return FinishZp5(scratch, StartZp5(scratch, options), options);
}

}  // namespace zp5test

#endif  // ZP5_TESTS_RUN_ZP5_H
