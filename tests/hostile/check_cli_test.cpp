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
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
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
  WriteFile(scratch.work() / "huge.ini", kClean);
  fs::resize_file(scratch.work() / "huge.ini", std::uintmax_t{1} << 40);  // sparse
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
      // The formats' lines, written from their table, wrapped, between the
      // usage text's other lines.
      {{"--help"},
       0,
       "the configuration and nothing else; no output table is ever written.\n\n"
       "  --format=gcc|json|sarif|brief\n"
       "                       diagnostics as compilers print them (the default),\n"
       "                       one JSON document, one SARIF 2.1.0 log, or one line\n"
       "                       per finding (for editors' quickfix lists)\n"
       "  --brief              the same as --format=brief\n",
       ""},
      {{"--version"}, 0, "zp5-check ", ""},
      {{"--frobnicate"}, 2, "", "zp5-check: unknown option '--frobnicate'"},
      {{"-x", "zp5.ini"}, 2, "", "unknown option '-x'"},
      {{"--format=xml"}, 2, "", "unknown format 'xml' (gcc, json, sarif or brief)\n"},
      {{"--svg=a.svg", "zp5.ini", "warned.ini"}, 2, "", "give one FILE"},
      {{"--svg=zp5.ini"}, 2, "", "is the configuration"},
      {{"missing.ini"}, 2, "", "zp5-check: cannot read 'missing.ini': No such file or directory"},
      {{"zp5.ini", "missing.ini", "warned.ini"}, 2, "[near-key]", "cannot read 'missing.ini'"},
      {{"--", "--explain"}, 2, "", "cannot read '--explain'"},
      {{"--max-size=53"}, 0, "", ""},  // the file's size
      {{"--max-size=52"}, 2, "", "cannot read 'zp5.ini': is longer than --max-size (52 bytes)"},
      {{"--max-size=1M", "huge.ini"}, 2, "", "is longer than --max-size (1048576 bytes)"},
      {{"--max-size=1M", "--fix", "huge.ini"}, 2, "", "'huge.ini' is not fixed: it is longer"},
      {{"--max-size=1x"}, 2, "", "--max-size takes a number of bytes"},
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

// Every file in the folder but those named.
std::vector<std::string> OtherFiles(const fs::path& folder, const std::vector<std::string>& named) {
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(named.begin(), named.end(), name) == named.end()) {
      others.push_back(name);
    }
  }
  return others;
}

// zp5-check --fix zp5.ini under strace, the first call of `call` held back
// for `microseconds`.
RunOptions FixWithCallDelayed(const std::string& call, int microseconds) {
  RunOptions options;
  options.command = {
      "strace",      "-f",
      "-o",          "/dev/null",
      "-e",          "trace=" + call,
      "-e",          "inject=" + call + ":delay_enter=" + std::to_string(microseconds) + ":when=1",
      ZP5_CHECK_EXE, "--fix",
      "zp5.ini"};
  if (kUnderAsan) {
    options.environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");  // LSan cannot run traced
  }
  return options;
}

// A write by another program during --fix is never lost: one before the
// last look refuses the fix and leaves the file as that program wrote it;
// one after it (the rename held back by strace) is reported, with the fixed
// file in place and the version written meanwhile kept beside it.
TEST(CheckCli, FixLosesNoWriteMadeDuringIt) {
  if (!HasTool("strace")) {
    GTEST_SKIP() << "no strace";
  }
  const struct {
    const char* when;
    const char* delayed;  // the call strace holds back for a second
    const char* told;
  } kWrites[] = {
      {"before the last look", "fsync", "' is not fixed: it changed during the check"},
      {"after the last look", "rename", "' was written by another program during the fix"},
  };
  for (const auto& w : kWrites) {
    Scratch scratch;
    const fs::path ini = scratch.work() / "zp5.ini";
    WriteFile(ini, kFixable);
    const RunOptions options = FixWithCallDelayed(w.delayed, 1000000);
    const Child child = StartZp5(scratch, options);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    std::string written = kFixable;
    written.replace(written.find("CString=x"), 9, "CString=y");  // in place, as mmap or dd
    const int fd = ::open(ini.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "y", 1, static_cast<off_t>(written.find("CString=y") + 8)), 1);
    ::close(fd);
    const RunResult result = FinishZp5(scratch, child, options);
    EXPECT_EQ(result.status, 2) << w.when << ": " << result.stderrText;
    EXPECT_NE(result.stderrText.find("zp5-check: 'zp5.ini" + std::string(w.told)),
              std::string::npos)
        << w.when << ": " << result.stderrText;
    const std::vector<std::string> others = OtherFiles(scratch.work(), {"zp5.ini"});
    if (std::string_view(w.delayed) == "fsync") {
      EXPECT_EQ(ReadFile(ini), written) << w.when;
      EXPECT_EQ(others, std::vector<std::string>{}) << w.when;
    } else {
      EXPECT_EQ(ReadFile(ini), kFixed) << w.when;
      ASSERT_EQ(others.size(), 1u) << w.when;
      EXPECT_EQ(others[0].substr(0, 23), "zp5.ini.zp5-check-kept-");
      EXPECT_NE(result.stderrText.find("kept in '" + others[0] + "'"), std::string::npos)
          << result.stderrText;
      EXPECT_EQ(ReadFile(scratch.work() / others[0]), written) << w.when;
    }
  }
}

// The one child process of `pid` (strace's tracee), or -1.
pid_t ChildOf(pid_t pid) {
  const std::string children =
      ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  return children.empty() ? -1 : static_cast<pid_t>(std::stol(children));
}

// A signal that ends --fix while the new file is written removes it and
// leaves the configuration whole (the new file's fsync held back by strace).
TEST(CheckCli, FixEndedBySignalLeavesNoNewFile) {
  if (!HasTool("strace")) {
    GTEST_SKIP() << "no strace";
  }
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    Scratch scratch;
    WriteFile(scratch.work() / "zp5.ini", kFixable);
    const RunOptions options = FixWithCallDelayed("fsync", 500000);
    const Child child = StartZp5(scratch, options);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const pid_t fixing = ChildOf(child.pid);
    ASSERT_GT(fixing, 0);
    EXPECT_EQ(OtherFiles(scratch.work(), {"zp5.ini"}).size(), 1u) << "no new file to remove";
    ::kill(fixing, signal);
    const RunResult result = FinishZp5(scratch, child, options);
    EXPECT_EQ(result.signal, signal) << result.what << result.stderrText;
    EXPECT_EQ(OtherFiles(scratch.work(), {"zp5.ini"}), std::vector<std::string>{})
        << ::strsignal(signal);
    EXPECT_EQ(ReadFile(scratch.work() / "zp5.ini"), kFixable) << ::strsignal(signal);
  }
}

// What `command` prints about the file, with the file's name left out.
std::string Describe(const Scratch& scratch, std::vector<std::string> command,
                     const std::string& file) {
  command.push_back(file);
  return RunTool(scratch, command).stdoutText;
}

// Fixed by root, a file of another owner keeps its owner, group, mode, ACL
// and user attribute, and loses the default ACL its folder gives new files;
// a user who cannot give the file its owner is refused, the file untouched.
TEST(CheckCli, FixKeepsOwnerModeAndAttributesOrRefuses) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to make a file of another owner";
  }
  if (!HasTool("setfacl") || !HasTool("getfattr")) {
    GTEST_SKIP() << "needs setfacl and getfattr (apt-get install acl attr)";
  }
  Scratch scratch;
  const fs::path ini = scratch.work() / "zp5.ini";
  WriteFile(ini, kFixable);
  ASSERT_EQ(::chown(ini.c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(ini.c_str(), 0640), 0);
  if (::setxattr(ini.c_str(), "user.zp5", "kept", 4, 0) != 0 ||
      RunTool(scratch, {"setfacl", "-m", "u:4321:rw", "zp5.ini"}).status != 0 ||
      RunTool(scratch, {"setfacl", "-d", "-m", "u:999:r", "."}).status != 0) {
    GTEST_SKIP() << "this file system takes no user attributes or ACLs";
  }
  const std::vector<std::string> dump = {"getfattr", "--absolute-names", "-d", "-m", "-", "-e",
                                         "hex"};
  const std::string attributes = Describe(scratch, dump, "zp5.ini");
  EXPECT_NE(attributes.find("system.posix_acl_access="), std::string::npos) << attributes;
  EXPECT_NE(attributes.find("user.zp5=0x6b657074"), std::string::npos) << attributes;
  struct stat before {};
  ASSERT_EQ(::stat(ini.c_str(), &before), 0);
  const RunResult fixed = Check(scratch, {"--fix", "zp5.ini"});
  EXPECT_EQ(fixed.status, 0) << fixed.stderrText;
  EXPECT_EQ(ReadFile(ini), kFixed);
  struct stat after {};
  ASSERT_EQ(::stat(ini.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "not replaced";
  EXPECT_EQ(after.st_uid, 1234u);
  EXPECT_EQ(after.st_gid, 5678u);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Describe(scratch, dump, "zp5.ini"), attributes);

  // Another user may write it, but not give a new file its owner.
  WriteFile(ini, kFixable);
  ASSERT_EQ(::chmod(ini.c_str(), 0666), 0);
  fs::permissions(scratch.root(), fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(scratch.work(), fs::perms::others_all, fs::perm_options::add);
  RunOptions nobody;
  nobody.asNobody = true;
  const RunResult refused = Check(scratch, {"--fix", "zp5.ini"}, nobody);
  EXPECT_EQ(refused.status, 2) << refused.what;
  EXPECT_NE(refused.stderrText.find("zp5-check: 'zp5.ini' is not fixed: belongs to 1234:5678, "
                                    "which this user cannot give the new file"),
            std::string::npos)
      << refused.stderrText;
  EXPECT_EQ(ReadFile(ini), kFixable);
  EXPECT_EQ(OtherFiles(scratch.work(), {"zp5.ini"}), std::vector<std::string>{});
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

// Every file in `folder` and below with its bytes, .git left out.
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path().filename() == ".git") {
      it.disable_recursion_pending();
    } else if (it->is_regular_file()) {
      files[fs::relative(it->path(), folder).string()] = ReadFile(it->path());
    }
  }
  return files;
}

// --diff of a file in a folder of any name, applied in a scratch git
// repository with patch -p1 and with git apply, changes that file and no
// other: the name is quoted as git quotes it, so that no name ends a header
// line or adds a hunk. A path through ".." out of the folder it runs in is
// refused: nothing on standard output, status 2, and what to run instead.
TEST(CheckCli, DiffOfAnyNameChangesOnlyThatFile) {
  if (!HasTool("git") || !HasTool("patch")) {
    GTEST_SKIP() << "needs git and patch";
  }
  const struct {
    const char* what;
    std::string folder;  // holds zp5.ini, below the repository
    std::string given;   // the argument; empty: FOLDER/zp5.ini
    std::string runIn = ".";
  } kNames[] = {
      {"a newline and a hunk", "d\n+++ b/victim.txt\n@@ -0,0 +1 @@\n+pwned\n--- a/d", ""},
      {"a leading space", " lead", ""},
      {"a space inside", "in side", ""},
      {"a trailing space", "trail ", ""},
      {"a tab", "tab\there", ""},
      {"a CR", "cr\rhere", ""},
      {"quotes", "\"quoted\" 'too'", ""},
      {"a backslash", "back\\slash", ""},
      {"a leading dash", "-dash", ""},
      {"bytes that are no UTF-8", "\xff\xfe\x9b", ""},
      {"C1 and an OSC sequence", "\xc2\x9b\x1b]0;title\x07", ""},
      {"a diff header", "--- a.ini", ""},
      {"an absolute path", "abs", "ABSOLUTE"},
      {"through .. and back", "sub", "../sub/zp5.ini", "sub"},
  };
  for (const auto& n : kNames) {
    Scratch scratch;
    const fs::path repo = scratch.work();
    ASSERT_EQ(RunTool(scratch, {"git", "init", "-q", "."}).status, 0);
    fs::create_directories(repo / n.folder);
    WriteFile(repo / n.folder / "zp5.ini", kFixable);
    WriteFile(repo / "victim.txt", "victim\n");
    WriteFile(repo / "zp5.ini", kFixable);  // another configuration, never to be changed
    const std::map<std::string, std::string> before = FilesUnder(repo);
    std::map<std::string, std::string> after = before;
    after[(fs::path(n.folder) / "zp5.ini").string()] = kFixed;
    const std::string given = n.given.empty()         ? n.folder + "/zp5.ini"
                              : n.given == "ABSOLUTE" ? (repo / n.folder / "zp5.ini").string()
                                                      : n.given;
    const RunResult diff = RunTool(
        scratch,
        {"sh", "-c", "cd \"$1\" && exec \"$0\" --diff -- \"$2\"", ZP5_CHECK_EXE, n.runIn, given});
    ASSERT_EQ(diff.status, 1) << n.what << ": " << diff.stderrText;
    // Two header lines, then the hunks.
    const std::size_t second = diff.stdoutText.find('\n') + 1;
    EXPECT_EQ(diff.stdoutText.substr(0, 4), "--- ") << n.what;
    EXPECT_EQ(diff.stdoutText.substr(second, 4), "+++ ") << n.what;
    EXPECT_EQ(diff.stdoutText.substr(diff.stdoutText.find('\n', second) + 1, 4), "@@ -")
        << n.what << ": " << diff.stdoutText;
    const std::string fix = (scratch.root() / "fix.diff").string();
    WriteFile(fix, diff.stdoutText);
    const RunResult git =
        RunTool(scratch, {"sh", "-c", "cd \"$0\" && exec git apply \"$1\"", n.runIn, fix});
    EXPECT_EQ(git.status, 0) << n.what << ": " << git.stderrText << diff.stdoutText;
    EXPECT_EQ(FilesUnder(repo), after) << n.what << " (git apply)";
    WriteFile(repo / n.folder / "zp5.ini", kFixable);
    const RunResult patch = RunTool(
        scratch, {"sh", "-c", "cd \"$0\" && exec patch -p1 --no-backup-if-mismatch -i \"$1\"",
                  n.runIn, fix});
    EXPECT_EQ(patch.status, 0) << n.what << ": " << patch.stdoutText << patch.stderrText;
    EXPECT_EQ(FilesUnder(repo), after) << n.what << " (patch -p1)";
  }
  // Out of the folder it runs in: refused before anything is printed.
  Scratch scratch;
  fs::create_directories(scratch.work() / "x");
  fs::create_directories(scratch.work() / "y");
  WriteFile(scratch.work() / "x" / "zp5.ini", kFixable);
  WriteFile(scratch.work() / "y" / "zp5.ini", kFixable);
  for (const std::string& outside :
       {std::string("../x/zp5.ini"), (scratch.work() / "x" / "zp5.ini").string()}) {
    const RunResult refused = RunTool(
        scratch, {"sh", "-c", "cd y && exec \"$0\" --diff zp5.ini \"$1\"", ZP5_CHECK_EXE, outside});
    EXPECT_EQ(refused.status, 2) << outside;
    EXPECT_EQ(refused.stdoutText, "") << outside;
    EXPECT_EQ(refused.stderrText, "zp5-check: --diff: '" + outside +
                                      "' lies outside the folder zp5-check runs in, and a patch "
                                      "cannot name it there (git apply takes no path through "
                                      "'..'): run it in a folder that holds the file, as in: cd '" +
                                      fs::path(outside).parent_path().string() +
                                      "' && zp5-check --diff 'zp5.ini'\n");
  }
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
      // A device of which only writing tells whether it takes the writes.
      {"a link to /dev/urandom",
       [](const fs::path& w) { fs::create_symlink("/dev/urandom", w / "out"); }},
  };
  for (const auto& o : kOutputs) {
    Scratch scratch;
    o.make(scratch.work());
    WriteFile(scratch.work() / "zp5.ini", "OutFile=out\nmaxZP5=100\nminZP5=0\n");
    const RunResult explained = Check(scratch, {"--explain"});
    const RunResult json = Check(scratch, {"--format=json"});
    RunOptions zp5;
    zp5.command.clear();
    const int status = RunZp5(scratch, zp5).status;
    EXPECT_NE(explained.stdoutText.find("exit status " + std::to_string(status)), std::string::npos)
        << o.what << ": " << explained.stdoutText;
    EXPECT_EQ(explained.status, status == 0 ? 0 : 1) << o.what;
    const bool unknown = std::string_view(o.what) == "a link to /dev/urandom";
    EXPECT_EQ(explained.stdoutText.find("only writing tells") != std::string::npos, unknown)
        << o.what << ": " << explained.stdoutText;
    EXPECT_EQ(json.stdoutText.find("\"statusIfRefused\": 2") != std::string::npos, unknown)
        << o.what << ": " << json.stdoutText;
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

// --svg takes the lock zp5 takes on its output: while another program
// holds it, the plot waits, says so, and leaves the file as it is; then
// it writes the plot whole.
TEST(CheckCli, SvgWaitsForTheOutputLock) {
  Scratch scratch;
  const fs::path work = scratch.work();
  WriteFile(work / "zp5.ini", "OutFile=plot.svg\nmaxZP5=256\nminZP5=0\n");
  const std::string held = "a table zp5 is writing\n";
  WriteFile(work / "plot.svg", held);
  const int fd = ::open((work / "plot.svg").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &whole) != 0) {
    ::close(fd);
    GTEST_SKIP() << "no locks on this file system";
  }
  RunOptions options;
  options.command = {ZP5_CHECK_EXE, "--svg=plot.svg"};
  const Child child = StartZp5(scratch, options);
  const std::string notice =
      "zp5-check: waiting for another program to finish writing 'plot.svg'\n";
  std::string told;
  const auto start = std::chrono::steady_clock::now();
  while (told != notice && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (fs::exists(scratch.stderrFile())) {
      told = ReadFile(scratch.stderrFile());
    }
  }
  EXPECT_EQ(told, notice);
  EXPECT_EQ(ReadFile(work / "plot.svg"), held) << "the plot did not wait for the lock";
  ::close(fd);  // lets the lock go
  const RunResult result = FinishZp5(scratch, child, options);
  EXPECT_EQ(result.status, 0) << result.what << result.stderrText;
  EXPECT_EQ(result.stderrText, notice);
  const std::string plot = ReadFile(work / "plot.svg");
  EXPECT_EQ(plot.find(held), std::string::npos);
  EXPECT_NE(plot.find("</svg>"), std::string::npos) << plot.substr(0, 200);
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
    std::transform(fs::directory_iterator(scratch.work()), fs::directory_iterator(),
                   std::back_inserter(entries), [](const fs::directory_entry& entry) {
                     return entry.path().filename().string();
                   });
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
