// zp5-check as a command: its options and exit statuses, the JSON it
// prints (parsed by python3's json.tool), the files it cannot read (missing,
// a folder, a FIFO, a failing read), that it only reads, and its memory on
// inputs of a gigabyte and of a hundred million lines. POSIX only, never
// under an emulator.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_zp5.h"

namespace {

using namespace zp5test;

const std::string kClean = "OutFile=t.c\nCString=x\nmaxZP5=100\nminZP5=0\nCString=};\n";
const std::string kWarned = "OutFile=t.c\nmaxZP5 = 100\nminZP5=0\n";

RunResult Check(const Scratch& scratch, std::vector<std::string> args, RunOptions options = {}) {
  args.insert(args.begin(), ZP5_CHECK_EXE);
  options.command = args;
  return RunZp5(scratch, options);
}

TEST(CheckCli, OptionsAndStatuses) {
  Scratch scratch;
  WriteFile(scratch.work() / "zp5.ini", kClean);
  WriteFile(scratch.work() / "warned.ini", kWarned);
  const struct {
    std::vector<std::string> args;
    int status;
    const char* stdoutHas;  // "": prints nothing
    const char* stderrHas;
  } kRuns[] = {
      {{}, 0, "", ""},  // zp5.ini in the current folder
      {{"--format=gcc", "zp5.ini"}, 0, "", ""},
      {{"warned.ini"}, 1, "warned.ini:2:1: warning: ", ""},
      {{"zp5.ini", "warned.ini"}, 1, "[near-key]", ""},
      {{"--explain"}, 0, "writes t.c: 1 line before the table, 256 rows for 0 to 99.609375", ""},
      {{"--help"}, 0, "Usage: zp5-check [OPTION]... [FILE]...", ""},
      {{"--version"}, 0, "zp5-check ", ""},
      {{"--frobnicate"}, 2, "", "zp5-check: unknown option '--frobnicate'"},
      {{"-x", "zp5.ini"}, 2, "", "unknown option '-x'"},
      {{"--format=xml"}, 2, "", "unknown format 'xml'"},
      {{"--svg=a.svg", "zp5.ini", "warned.ini"}, 2, "", "give one FILE"},
      {{"--svg=zp5.ini"}, 2, "", "is the configuration"},
      {{"missing.ini"}, 2, "", "zp5-check: cannot read 'missing.ini': No such file or directory"},
      {{"zp5.ini", "missing.ini", "warned.ini"}, 2, "[near-key]", "cannot read 'missing.ini'"},
      {{"--", "--explain"}, 2, "", "cannot read '--explain'"},
  };
  for (const auto& run : kRuns) {
    const RunResult result = Check(scratch, run.args);
    const std::string shown = testing::PrintToString(run.args);
    EXPECT_EQ(result.status, run.status) << shown << ": " << result.what;
    if (*run.stdoutHas == '\0') {
      EXPECT_EQ(result.stdoutText, "") << shown;
    } else {
      EXPECT_NE(result.stdoutText.find(run.stdoutHas), std::string::npos)
          << shown << ": " << result.stdoutText;
    }
    if (*run.stderrHas == '\0') {
      EXPECT_EQ(result.stderrText, "") << shown;
    } else {
      EXPECT_NE(result.stderrText.find(run.stderrHas), std::string::npos)
          << shown << ": " << result.stderrText;
    }
  }
  EXPECT_EQ(ReadFile(scratch.work() / "zp5.ini"), kClean);
}

// One object for one file, an array for several; python3 -m json.tool must
// read both, whatever bytes the files hold.
TEST(CheckCli, JsonParses) {
  if (std::system("python3 -c '' 2>/dev/null") != 0) {
    GTEST_SKIP() << "no python3";
  }
  Scratch scratch;
  WriteFile(scratch.work() / "zp5.ini", kClean);
  WriteFile(scratch.work() / "odd.ini",
            std::string("\xef\xbb\xbfOutFile=\xff\x01\"t\\.c\nmaxZP5=1,5e\x1a\nmin\0ZP5=0\n", 38));
  const struct {
    std::vector<std::string> files;
    const char* opening;
  } kRuns[] = {{{"zp5.ini"}, "{"}, {{"zp5.ini", "odd.ini"}, "[\n{"}, {{"odd.ini"}, "{"}};
  for (const auto& run : kRuns) {
    std::vector<std::string> args = {"--format=json", "--explain"};
    args.insert(args.end(), run.files.begin(), run.files.end());
    const RunResult result = Check(scratch, args);
    EXPECT_EQ(result.stdoutText.substr(0, std::string_view(run.opening).size()), run.opening);
    WriteFile(scratch.root() / "out.json", result.stdoutText);
    const std::string parse =
        "python3 -m json.tool " + (scratch.root() / "out.json").string() + " > /dev/null";
    EXPECT_EQ(std::system(parse.c_str()), 0) << result.stdoutText;
  }
}

RunResult RunTool(const Scratch& scratch, std::vector<std::string> command,
                  RunOptions options = {}) {
  options.command = std::move(command);
  return RunZp5(scratch, options);
}

bool HasTool(const char* name) {
  return std::system(("command -v " + std::string(name) + " > /dev/null 2>&1").c_str()) == 0;
}

// Several certain fixes in a file of CR LF lines with a BOM and no final
// line break, and what the file is once they are applied.
const std::string kFixable =
    "\xef\xbb\xbfOutFile=t.c\r\nCString=x\r\nmaxZP5 = 100\r\nminZP5=0\r\nCString=};";
const std::string kFixed = "OutFile=t.c\r\nCString=x\r\nmaxZP5=100\r\nminZP5=0\r\nCString=};\n";

// --fix rewrites the file, keeping its mode, tells what it did and checks
// it again; it refuses what it may not replace, and leaves it as it was.
TEST(CheckCli, FixRewritesInPlaceOrRefusesSayingWhy) {
  Scratch scratch;
  const fs::path ini = scratch.work() / "zp5.ini";
  WriteFile(ini, kFixable);
  fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const RunResult fixed = Check(scratch, {"--fix", "zp5.ini"});
  EXPECT_EQ(fixed.status, 0) << fixed.stdoutText << fixed.stderrText;
  EXPECT_EQ(ReadFile(ini), kFixed);
  EXPECT_EQ(fs::status(ini).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  for (const char* told : {"zp5.ini:1:1: fixed [bom]", "zp5.ini:3:1: fixed [near-key]",
                           "zp5.ini:5:11: fixed [no-final-line-break]"}) {
    EXPECT_NE(fixed.stderrText.find(told), std::string::npos) << fixed.stderrText;
  }
  EXPECT_EQ(fixed.stdoutText, "");  // nothing is left
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.work()), fs::directory_iterator()), 1);

  WriteFile(scratch.work() / "real.ini", kFixable);
  fs::create_symlink("real.ini", scratch.work() / "link.ini");
  WriteFile(scratch.work() / "one.ini", kFixable);
  fs::create_hard_link(scratch.work() / "one.ini", scratch.work() / "two.ini");
  WriteFile(scratch.work() / "locked.ini", kFixable);
  fs::permissions(scratch.work() / "locked.ini", fs::perms::owner_read | fs::perms::group_read);
  const struct {
    const char* file;
    const char* reason;
  } kRefused[] = {
      {"link.ini", "is a symbolic link"},
      {"one.ini", "has 2 hard links"},
      {"locked.ini", "is not writable"},
      {"-", "standard input cannot be fixed in place"},
  };
  for (const auto& r : kRefused) {
    const RunResult result = Check(scratch, {"--fix", r.file});
    EXPECT_EQ(result.status, 2) << r.file;
    EXPECT_NE(result.stderrText.find(r.reason), std::string::npos) << result.stderrText;
  }
  for (const char* file : {"real.ini", "one.ini", "locked.ini"}) {
    EXPECT_EQ(ReadFile(scratch.work() / file), kFixable) << file;
  }
}

// --diff prints what --fix writes, in a form patch -p1 and git apply take.
TEST(CheckCli, DiffAppliesWithPatchAndGitApply) {
  Scratch scratch;
  WriteFile(scratch.work() / "zp5.ini", kFixable);
  const RunResult diff = Check(scratch, {"--diff", "zp5.ini"});
  EXPECT_EQ(diff.status, 1);
  EXPECT_EQ(diff.stdoutText.substr(0, 32), "--- a/zp5.ini\n+++ b/zp5.ini\n@@ -");
  WriteFile(scratch.root() / "fix.diff", diff.stdoutText);
  EXPECT_EQ(ReadFile(scratch.work() / "zp5.ini"), kFixable);  // --diff writes nothing
  if (HasTool("git")) {
    const RunResult check = RunTool(scratch, {"git", "apply", "--check", "--unsafe-paths",
                                              (scratch.root() / "fix.diff").string()});
    EXPECT_EQ(check.status, 0) << check.stderrText << diff.stdoutText;
  }
  if (!HasTool("patch")) {
    GTEST_SKIP() << "no patch";
  }
  const RunResult patch =
      RunTool(scratch, {"patch", "-p1", "-i", (scratch.root() / "fix.diff").string()});
  EXPECT_EQ(patch.status, 0) << patch.stdoutText << patch.stderrText;
  EXPECT_EQ(ReadFile(scratch.work() / "zp5.ini"), kFixed);
}

// Real Vim reads --brief output with its default errorformat: one valid
// quickfix entry per finding, none for anything else.
TEST(CheckCli, VimListsOneEntryPerBriefFinding) {
  if (!HasTool("vim")) {
    GTEST_SKIP() << "no vim";
  }
  Scratch scratch;
  WriteFile(scratch.work() / "zp5.ini",
            "CString=/* 12:30:45 */\nOutFile=a b.c\nmaxZP5 = 1\nMaxZP5=2\nminZP5=0x10\n");
  const RunResult brief = Check(scratch, {"--brief"});
  const auto lines =
      static_cast<std::size_t>(std::count(brief.stdoutText.begin(), brief.stdoutText.end(), '\n'));
  EXPECT_GE(lines, 4u) << brief.stdoutText;
  WriteFile(scratch.work() / "out.txt", brief.stdoutText);
  const RunResult vim = RunTool(
      scratch, {"vim", "-u", "NONE", "-N", "-es", "-c", "cgetfile out.txt", "-c",
                "call writefile([len(filter(getqflist(), 'v:val.valid'))], 'n.txt')", "-c", "qa!"});
  EXPECT_EQ(ReadFile(scratch.work() / "n.txt"), std::to_string(lines) + "\n")
      << vim.what << brief.stdoutText;
}

// Standard input stands for the file --stdin-filename names: its name is
// shown, and the output is looked for in its folder.
TEST(CheckCli, StandardInputStandsForTheFileNamed) {
  Scratch scratch;
  fs::create_directory(scratch.work() / "fw");
  WriteFile(scratch.root() / "in.ini", "OutFile=gen/t.c\nmaxZP5 = 100\nminZP5=0\n");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* has;
  } kRuns[] = {
      {{"-"}, 1, "-:2:1: warning: "},
      {{"--stdin-filename=fw/zp5.ini", "--brief", "-"},
       1,
       "fw/zp5.ini:1:9: error: the output cannot be created (No such file or directory)"},
      {{"--stdin-filename=fw/zp5.ini", "--format=json", "-"}, 1, "\"file\": \"fw/zp5.ini\""},
  };
  for (const auto& run : kRuns) {
    const int in = ::open((scratch.root() / "in.ini").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    RunOptions options;
    options.in = Console::kGiven;
    options.inFd = in;
    const RunResult result = Check(scratch, run.args, options);
    ::close(in);
    EXPECT_EQ(result.status, run.status) << result.what << result.stderrText;
    EXPECT_NE(result.stdoutText.find(run.has), std::string::npos) << result.stdoutText;
  }
}

// Every output zp5 cannot create is an error at the "OutFile=" line with the
// system's reason, and zp5 itself then ends with status 2; the permission
// case runs as an unprivileged user (CI runs as root).
TEST(CheckCli, OutputThatCannotBeCreatedIsAnErrorWithItsReason) {
  const struct {
    std::string name;
    const char* reason;
    bool asNobody;
  } kNames[] = {
      {"missing/t.c", "No such file or directory", false},
      {"folder", "Is a directory", false},
      {"t.c/", "Is a directory", false},
      {std::string(300, 'n') + ".c", "File name too long", false},
      {"locked/t.c", "Permission denied", true},
  };
  for (const auto& n : kNames) {
    Scratch scratch;
    fs::create_directory(scratch.work() / "folder");
    fs::create_directory(scratch.work() / "locked");
    fs::permissions(scratch.work() / "locked",
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    WriteFile(scratch.work() / "zp5.ini", "OutFile=" + n.name + "\nmaxZP5=100\nminZP5=0\n");
    RunOptions options;
    options.asNobody = n.asNobody && ::geteuid() == 0;
    if (options.asNobody) {
      fs::permissions(scratch.root(), fs::perms::others_exec, fs::perm_options::add);
      fs::permissions(scratch.work(), fs::perms::others_all, fs::perm_options::add);
      fs::permissions(scratch.work() / "zp5.ini", fs::perms::others_all, fs::perm_options::add);
    }
    if (n.asNobody && !options.asNobody &&
        ::access((scratch.work() / "locked").c_str(), W_OK) == 0) {
      continue;  // this user may write there
    }
    const RunResult result = Check(scratch, {"--brief"}, options);
    EXPECT_EQ(result.status, 1) << n.name << result.stderrText;
    EXPECT_NE(result.stdoutText.find("zp5.ini:1:9: error: the output cannot be created (" +
                                     std::string(n.reason) + ")"),
              std::string::npos)
        << n.name << ": " << result.stdoutText;
    RunOptions zp5 = options;
    zp5.command.clear();
    EXPECT_EQ(RunZp5(scratch, zp5).status, 2) << n.name;
  }
}

// The output as odd files make it: the prediction's status is zp5's own.
TEST(CheckCli, OddOutputsArePredictedAsZp5FaresOnThem) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
  } kOutputs[] = {
      {"a link into a missing folder",
       [](const fs::path& w) { fs::create_symlink("gone/t.c", w / "out"); }},
      {"a link to no file", [](const fs::path& w) { fs::create_symlink("t.c", w / "out"); }},
      {"links to no file",
       [](const fs::path& w) {
         fs::create_symlink("next", w / "out");
         fs::create_symlink("gone/t.c", w / "next");
       }},
      {"links in a loop",
       [](const fs::path& w) {
         fs::create_symlink("next", w / "out");
         fs::create_symlink("out", w / "next");
       }},
      {"a link to a folder",
       [](const fs::path& w) {
         fs::create_directory(w / "folder");
         fs::create_symlink("folder", w / "out");
       }},
      {"a socket",
       [](const fs::path& w) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = (w / "out").string();
         ASSERT_LT(path.size(), sizeof address.sun_path);
         std::copy(path.begin(), path.end(), address.sun_path);
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       }},
      {"a link to /dev/full",
       [](const fs::path& w) { fs::create_symlink("/dev/full", w / "out"); }},
      {"a link to /dev/null",
       [](const fs::path& w) { fs::create_symlink("/dev/null", w / "out"); }},
  };
  for (const auto& o : kOutputs) {
    Scratch scratch;
    o.make(scratch.work());
    WriteFile(scratch.work() / "zp5.ini", "OutFile=out\nmaxZP5=100\nminZP5=0\n");
    const RunResult explained = Check(scratch, {"--explain"});
    RunOptions zp5;
    zp5.command.clear();
    const int status = RunZp5(scratch, zp5).status;
    EXPECT_NE(explained.stdoutText.find("exit status " + std::to_string(status)), std::string::npos)
        << o.what << ": " << explained.stdoutText;
    EXPECT_EQ(explained.status, status == 0 ? 0 : 1) << o.what;
  }
}

// What is shown decides the status, but for a run of zp5 that would fail.
TEST(CheckCli, FiltersColoursAndTheStatusRule) {
  Scratch scratch;
  WriteFile(scratch.work() / "zp5.ini", kWarned);
  WriteFile(scratch.work() / "failing.ini", "maxZP5=100\nminZP5=0\n");
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    int status;
    const char* stdoutHas;  // "": prints nothing
    const char* stderrHas;
  } kRuns[] = {
      {{"--exclude=near-key,no-maxzp5,flat-range"}, {}, 0, "", ""},
      {{"--exclude", "near-key"}, {}, 1, "[no-maxzp5]", ""},
      {{"--severity=error"}, {}, 0, "", ""},
      {{"--exclude=wrapp"}, {}, 2, "", "'wrapp' is no code"},
      {{"--severity=fatal"}, {}, 2, "", "error, warning or note"},
      {{"--exclude=no-outfile,no-minzp5", "failing.ini"}, {}, 1, "", ""},  // zp5 would fail
      {{"--severity=note", "--color=always"}, {}, 1, "\x1b[1;35mwarning:\x1b[0m", ""},
      {{"--color=always"}, {"NO_COLOR=1"}, 1, "\x1b[", ""},  // the option wins
      {{"--color=auto"}, {}, 1, "warning: this", ""},        // not a terminal: plain
      {{"--fix", "--diff"}, {}, 2, "", "choose one"},
  };
  for (const auto& run : kRuns) {
    RunOptions options;
    options.environment = run.environment;
    const RunResult result = Check(scratch, run.args, options);
    const std::string shown = testing::PrintToString(run.args);
    EXPECT_EQ(result.status, run.status) << shown << result.stdoutText << result.stderrText;
    if (*run.stdoutHas == '\0') {
      EXPECT_EQ(result.stdoutText, "") << shown;
    } else {
      EXPECT_NE(result.stdoutText.find(run.stdoutHas), std::string::npos)
          << shown << ": " << result.stdoutText;
    }
    EXPECT_NE(result.stderrText.find(run.stderrHas), std::string::npos) << shown;
  }
}

// The SARIF log parses as JSON (the schema check is a CI step).
TEST(CheckCli, SarifParses) {
  if (std::system("python3 -c '' 2>/dev/null") != 0) {
    GTEST_SKIP() << "no python3";
  }
  Scratch scratch;
  WriteFile(scratch.work() / "zp5.ini", kFixable);
  WriteFile(scratch.work() / "odd.ini", std::string("OutFile=\xff\x01t.c\nmaxZP5=1,5\n", 26));
  const RunResult result = Check(scratch, {"--format=sarif", "zp5.ini", "odd.ini"});
  EXPECT_EQ(result.status, 1);
  WriteFile(scratch.root() / "out.sarif", result.stdoutText);
  const std::string parse =
      "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
      "r=d[\"runs\"][0][\"results\"]; "
      "assert d[\"version\"] == \"2.1.0\" and len(r) >= 5, r' " +
      (scratch.root() / "out.sarif").string();
  EXPECT_EQ(std::system(parse.c_str()), 0) << result.stdoutText;
}

// What cannot be read gives status 2 and a message naming the file, at
// once: a FIFO without a writer must not hold it.
TEST(CheckCli, UnreadableFiles) {
  Scratch scratch;
  const fs::path work = scratch.work();
  fs::create_directory(work / "folder.ini");
  ASSERT_EQ(::mkfifo((work / "fifo.ini").c_str(), 0644), 0);
  const struct {
    const char* file;
    const char* reason;
  } kFiles[] = {
      {"folder.ini", "is a directory"},
      {"fifo.ini", "is not a regular file"},
      {"/dev/null", "is not a regular file"},
      {"/proc/self/mem", "read failed: "},  // a regular file whose read fails
  };
  for (const auto& f : kFiles) {
    RunOptions options;
    options.timeLimit = std::chrono::seconds(10);
    const RunResult result = Check(scratch, {f.file}, options);
    EXPECT_EQ(result.status, 2) << f.file << ": " << result.what;
    EXPECT_EQ(result.stdoutText, "") << f.file;
    const std::string message = "zp5-check: cannot read '" + std::string(f.file) + "': " + f.reason;
    EXPECT_EQ(result.stderrText.substr(0, message.size()), message) << result.stderrText;
    EXPECT_EQ(result.stderrText.back(), '\n');
  }
}

// zp5-check never opens a FIFO the configuration names as the output: a
// probe would end its reader's input. It predicts the run as one without a
// reader, status 2, and says so. A FIFO as the plot's file, with no reader,
// fails at once with status 2 instead of waiting for one.
TEST(CheckCli, FifoOutputs) {
  Scratch scratch;
  const fs::path work = scratch.work();
  WriteFile(work / "zp5.ini", "OutFile=out.fifo\nmaxZP5=256\nminZP5=0\n");
  ASSERT_EQ(::mkfifo((work / "out.fifo").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((work / "plot.fifo").c_str(), 0644), 0);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (work / "out.fifo").c_str(), IN_OPEN), 0);
  auto opens = [watch] {
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    return got > 0 ? static_cast<std::size_t>(got) / sizeof(inotify_event) : 0;
  };
  RunOptions options;
  options.timeLimit = std::chrono::seconds(10);
  const RunResult explained = Check(scratch, {"--explain"}, options);
  EXPECT_NE(
      explained.stdoutText.find("writes nothing: the output \"out.fifo\" is a FIFO, which zp5 "
                                "writes into only while a program reads it; exit status 2, "
                                "printing \"Cannot open output file.\""),
      std::string::npos)
      << explained.stdoutText;
  EXPECT_EQ(opens(), 0u) << "zp5-check opened the output FIFO";
  // The watch sees an open: the check above can fail.
  const int reader = ::open((work / "out.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_GT(opens(), 0u) << "the watch missed an open";
  ::close(reader);
  ::close(watch);

  const RunResult plotted = Check(scratch, {"--svg=plot.fifo"}, options);
  EXPECT_EQ(plotted.status, 2) << plotted.what;
  EXPECT_EQ(plotted.stderrText, "zp5-check: cannot write 'plot.fifo'\n");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(work / "plot.fifo")));
}

// zp5 opens its configuration for updating; zp5-check only reads, so it
// checks a read-only file and tells that zp5 would stop.
TEST(CheckCli, ReadOnlyConfiguration) {
  Scratch scratch;
  const fs::path ini = scratch.work() / "zp5.ini";
  WriteFile(ini, kClean);
  fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunOptions options;
  options.asNobody = ::geteuid() == 0;
  options.probeFile = "zp5.ini";
  options.probeWritable = false;
  if (options.asNobody) {
    fs::permissions(scratch.root(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(scratch.work(), fs::perms::others_all, fs::perm_options::add);
  }
  const RunResult result = Check(scratch, {"--explain"}, options);
  if (result.status == kCannotShowStatus) {
    GTEST_SKIP() << "this user can write a read-only file here";
  }
  EXPECT_EQ(result.status, 1) << result.what << result.stderrText;
  EXPECT_NE(result.stdoutText.find("zp5.ini:1:1: error: zp5 opens its configuration for reading "
                                   "and writing, and this user cannot"),
            std::string::npos)
      << result.stdoutText;
  EXPECT_NE(result.stdoutText.find("writes nothing: zp5 cannot open zp5.ini for reading and "
                                   "writing; exit status 1, printing \"" +
                                   kCannotOpenIni + "\""),
            std::string::npos)
      << result.stdoutText;
}

// Only reads: no output table, nothing else in the folder, the
// configuration byte for byte as it was, for each outcome zp5 would have.
TEST(CheckCli, OnlyReads) {
  for (const std::string& ini : {kClean, kWarned, std::string("OutFile=t.c\nCString=x\n"),
                                 std::string("OutFile=zp5.ini\nmaxZP5=1\nminZP5=0\n")}) {
    Scratch scratch;
    WriteFile(scratch.work() / "zp5.ini", ini);
    const RunResult result = Check(scratch, {"--explain", "--format=json"});
    EXPECT_LE(result.status, 1) << result.what;
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(scratch.work())) {
      entries.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(entries, std::vector<std::string>{"zp5.ini"});
    EXPECT_EQ(ReadFile(scratch.work() / "zp5.ini"), ini);
  }
}

// ---------------------------------------------------------------------------
// Memory: zp5-check's peak on a 1 GB line and on 10^8 lines stays within
// 8 MB, as zp5's does within its bound.
// ---------------------------------------------------------------------------

constexpr long kCheckPeakBoundKiB = 8 * 1024;

// Writes a file of pieces, in blocks of a MiB, without holding it.
class BlockWriter {
 public:
  explicit BlockWriter(const fs::path& path) : file_(std::fopen(path.c_str(), "wb")) {}
  ~BlockWriter() { Close(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  void Put(std::string_view piece) {
    block_ += piece;
    if (block_.size() >= kMiB) {
      Flush();
    }
  }
  void Repeat(std::string_view pattern, std::size_t size) {
    while (size >= pattern.size()) {
      Put(pattern);
      size -= pattern.size();
    }
    Put(pattern.substr(0, size));
  }
  bool Close() {
    Flush();
    const bool closed = file_ != nullptr && std::fclose(file_) == 0 && good_;
    file_ = nullptr;
    return closed;
  }

 private:
  void Flush() {
    good_ = good_ && file_ != nullptr &&
            std::fwrite(block_.data(), 1, block_.size(), file_) == block_.size();
    block_.clear();
  }
  std::FILE* file_;
  std::string block_;
  bool good_ = true;
};

struct CheckMemoryCase {
  std::string name;
  std::function<void(BlockWriter&)> write;
  int status;
  const char* stdoutHas;
};

std::vector<CheckMemoryCase> CheckMemoryCases() {
  const std::string words(4096, 'w');
  return {
      {"OneGigabyteCStringLine",
       [words](BlockWriter& w) {
         w.Put("OutFile=t.c\nCString=");
         w.Repeat(words, kGiB);
         w.Put("\nmaxZP5=256\nminZP5=0\n");
       },
       0, ""},
      // A gigabyte of digits in the number zp5 reads, with a mistake behind them.
      {"OneGigabyteNumberLine",
       [](BlockWriter& w) {
         w.Put("OutFile=t.c\nmaxZP5=256.");
         w.Repeat("0", kGiB);
         w.Put("x\nminZP5=0\n");
       },
       1, "zp5.ini:2:1073741836: warning: the number ends here: 'x'"},
      // A gigabyte of a mistaken line: the shown part is cut.
      {"OneGigabyteNearKeyLine",
       [words](BlockWriter& w) {
         w.Put("OutFile=t.c\nMaxZP5=");
         w.Repeat(words, kGiB);
         w.Put("\nmaxZP5=256\nminZP5=0\n");
       },
       1, "[near-key]"},
      {"AHundredMillionLines",
       [](BlockWriter& w) {
         w.Put("OutFile=t.c\n");
         const std::string_view lines[] = {"CString=ab\n", "; c\n", "CString=\n", "z\n"};
         for (std::size_t i = 1; i < 100'000'000; ++i) {
           w.Put(i == 50'000'000 ? "maxZP5=256\nminZP5=0\n" : lines[i % 4]);
         }
       },
       0, ""},
  };
}

void PrintTo(const CheckMemoryCase& c, std::ostream* os) { *os << c.name; }

class CheckBounded : public testing::TestWithParam<CheckMemoryCase> {};

TEST_P(CheckBounded, PeakMemoryStaysWithin8MB) {
  if (kUnderAsan) {
    GTEST_SKIP() << "peak memory is not measured under AddressSanitizer";
  }
  const CheckMemoryCase& c = GetParam();
  Scratch scratch;
  if (const std::string why = NoRoomFor(scratch.work(), std::uintmax_t{2} * kGiB); !why.empty()) {
    GTEST_SKIP() << why;
  }
  {
    BlockWriter writer(scratch.work() / "zp5.ini");
    c.write(writer);
    ASSERT_TRUE(writer.Close()) << "cannot write the configuration";
  }
  RunOptions options;
  options.addressSpaceLimit = kGiB;  // a run that holds a whole line fails here
  options.timeLimit = std::chrono::seconds(300);
  const RunResult result = Check(scratch, {"--explain"}, options);
  std::printf("    %s: peak RSS %ld KiB, CPU %.3f s\n", c.name.c_str(), result.peakRssKiB,
              result.cpuSeconds);
  EXPECT_LE(result.peakRssKiB, kCheckPeakBoundKiB);
  EXPECT_EQ(result.status, c.status) << result.what << result.stderrText;
  EXPECT_NE(result.stdoutText.find(c.stdoutHas), std::string::npos)
      << result.stdoutText.substr(0, 2000);
  EXPECT_NE(result.stdoutText.find("exit status 0"), std::string::npos)
      << result.stdoutText.substr(0, 2000);
  EXPECT_FALSE(fs::exists(scratch.work() / "t.c"));
}

INSTANTIATE_TEST_SUITE_P(Memory, CheckBounded, testing::ValuesIn(CheckMemoryCases()),
                         [](const testing::TestParamInfo<CheckMemoryCase>& caseInfo) {
                           return caseInfo.param.name;
                         });

}  // namespace

// JSON on thousands of files: each file's document is written as it is
// done, so the peak memory of 8000 files is that of 80, and the documents
// still form one array, each as a run on its file alone prints it.
TEST(CheckJsonMemory, ThousandsOfFilesInConstantMemory) {
  if (kUnderAsan) {
    GTEST_SKIP() << "peak memory is not measured under AddressSanitizer";
  }
  Scratch scratch;
  // A near key and a wrap, explained: about 900 bytes of JSON each.
  const std::string ini = "OutFile=t.c\nMaxZP5=300\nmaxZP5=300\nminZP5=0\n";
  constexpr int kMany = 8000;
  std::vector<std::string> names;
  for (int i = 0; i < kMany; ++i) {
    names.push_back("f" + std::to_string(i) + ".ini");
    WriteFile(scratch.work() / names.back(), ini);
  }
  const auto peakOf = [&](int files, std::string& out) {
    std::vector<std::string> args = {"--format=json", "--explain"};
    args.insert(args.end(), names.begin(), names.begin() + files);
    const RunResult result = Check(scratch, args);
    EXPECT_EQ(result.status, 1) << result.what << result.stderrText;
    out = result.stdoutText;
    return result.peakRssKiB;
  };
  std::string few;
  std::string many;
  const long fewPeak = peakOf(kMany / 100, few);
  const long manyPeak = peakOf(kMany, many);
  std::printf("    %d files: peak RSS %ld KiB; %d files: %ld KiB, %zu bytes of JSON\n", kMany / 100,
              fewPeak, kMany, manyPeak, many.size());
  // Holding the documents would take over 7 MB more.
  EXPECT_LE(manyPeak - fewPeak, 2048);
  const RunResult alone = Check(scratch, {"--format=json", "--explain", names.front()});
  ASSERT_GT(alone.stdoutText.size(), 2U);
  const std::string first = alone.stdoutText.substr(0, alone.stdoutText.size() - 1);  // its "\n"
  EXPECT_EQ(many.substr(0, first.size() + 4), "[\n" + first + ",\n");
  EXPECT_EQ(many.substr(many.size() - 4), "}\n]\n");
  std::size_t documents = 0;
  const std::string documentStart = "{\"formatVersion\": ";
  for (std::size_t at = many.find(documentStart); at != std::string::npos;
       at = many.find(documentStart, at + 1)) {
    ++documents;
  }
  EXPECT_EQ(documents, static_cast<std::size_t>(kMany));
}
