// zp5-check --build-table: one table's build step, in one process.
#include "check_cli/build_table.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "check/check.h"
#include "check/check_codes.h"
#include "check/out_name.h"
#include "check/report.h"
#include "check_cli/check_files.h"
#include "check_cli/run_program.h"

namespace zp5::check {

namespace {

namespace fs = std::filesystem;

void Tell(std::string_view text) { (void)std::fwrite(text.data(), 1, text.size(), stderr); }

// The shown form of a file's name, as the other messages show names.
std::string Shown(const std::string& path) { return TerminalText(path); }

bool WriteBytes(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Creates `path` empty, or sets its time to now.
bool Touch(const std::string& path) {
  if (!WriteBytes(path, "")) {
    return false;
  }
  std::error_code ec;
  fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
  return !ec;
}

// The bytes with every CR LF read as LF: a copy checked out with CR LF
// line ends is current too.
std::string WithLf(std::string bytes) {
  std::size_t to = 0;
  for (std::size_t from = 0; from < bytes.size(); ++from) {
    if (!(bytes[from] == '\r' && from + 1 < bytes.size() && bytes[from + 1] == '\n')) {
      bytes[to++] = bytes[from];
    }
  }
  bytes.resize(to);
  return bytes;
}

// The first error or warning shown: the finding that fails a strict table.
const Finding* FirstFailing(const CheckResult& result) {
  const std::vector<const Finding*> shown = result.findings.Shown();
  const auto failing = std::find_if(shown.begin(), shown.end(), [](const Finding* finding) {
    return GetSeverity(finding->code) != Severity::kNote;
  });
  return failing == shown.end() ? nullptr : *failing;
}

class Step {
 public:
  explicit Step(const TableBuild& build)
      : build_(build),
        output_(build.work + "/" + build.output),
        scratch_(build.scratch.empty() ? build.work + "/.zp5-run" : build.scratch) {}

  int Run();

 private:
  // Fails the table: its output and stamp go, so that no later build takes
  // a table of an older configuration as current (nor leaves them behind
  // once the configuration names another output).
  int Fail(const std::string& why, int status = 1) {
    std::error_code ec;
    fs::remove(output_, ec);
    if (!build_.stamp.empty()) {
      fs::remove(build_.stamp, ec);
    }
    Tell("zp5-check: " + why + "\n");
    return status;
  }
  int Prepare();
  int Check();
  int RunZp5();
  int Replace();
  int CompareCopy();

  const TableBuild& build_;
  const std::string output_;
  const std::string scratch_;
  std::string config_;
  bool replaced_ = false;  ///< the table was written anew
};

int Step::Prepare() {
  // Only the two files this step puts there go: a scratch folder given by
  // mistake (a source folder, say) loses nothing else.
  std::error_code ec;
  fs::remove(scratch_ + "/zp5.ini", ec);
  fs::remove(scratch_ + "/" + build_.output, ec);
  // zp5 makes no folder: the output's must be there.
  const std::string folder = fs::path(scratch_ + "/" + build_.output).parent_path().string();
  fs::create_directories(folder, ec);
  if (ec) {
    return Fail("cannot make the folder " + Shown(folder) + ": " + ec.message(), 2);
  }
  // A copy that zp5 can open for updating, whatever the source's permissions.
  if (!ReadWholeFile(build_.config, config_)) {
    return Fail("cannot read " + Shown(build_.config), 2);
  }
  if (!WriteBytes(scratch_ + "/zp5.ini", config_)) {
    return Fail("cannot write " + Shown(scratch_ + "/zp5.ini"), 2);
  }
  return 0;
}

int Step::Check() {
  FileInput input(scratch_ + "/zp5.ini");
  const CheckResult result = CheckConfiguration(input, "zp5.ini");
  if (result.unreadable) {
    return Fail("cannot check " + Shown(build_.config) + ": " + TerminalText(input.problem()), 2);
  }
  Tell(FormatGcc(build_.config, result));
  const OutName out = GetOutName(result);
  if (!out.refused.empty()) {
    return Fail(TerminalText(DescribeRefusedOutName(build_.config, out)));
  }
  const std::string where = Shown(build_.config) + ":" + std::to_string(out.line);
  if (out.name != build_.output) {
    std::string why = where + ": the \"OutFile=\" line names '" + TerminalText(out.name) +
                      "', but the build expects '" + TerminalText(build_.output) + "'";
    if (!build_.renamed.empty() && Touch(build_.renamed)) {
      why += ": build again, and the build is configured anew for the new name";
    } else {
      why += ": give the build the new name, or the line the old one";
    }
    return Fail(why);
  }
  if (const std::string outside = LeadsOutside(out.name); !outside.empty()) {
    return Fail(where + ": the \"OutFile=\" line " + TerminalText(outside) + ".");
  }
  if (build_.strict && result.Status() != kCheckClean) {
    if (const Finding* finding = FirstFailing(result); finding != nullptr) {
      const std::string code(GetCodeName(finding->code));
      const char* severity = GetSeverity(finding->code) == Severity::kError ? "error" : "warning";
      return Fail(Shown(build_.config) + ":" + std::to_string(finding->line) + ":" +
                  std::to_string(finding->column) + ": this " + severity + " [" + code +
                  "] fails the table, which is STRICT: mend the line, or, where it is meant, "
                  "allow the code with a line '; zp5-check: allow " +
                  code + "'");
    }
  }
  return 0;
}

int Step::RunZp5() {
  std::string problem;
  const int status = RunProgramIn(build_.zp5, scratch_, problem);
  if (status < 0) {
    return Fail(Shown(build_.config) + ": zp5 (" + Shown(build_.zp5) +
                    ") did not run to its end: " + TerminalText(problem),
                2);
  }
  if (status != 0) {
    return Fail(Shown(build_.config) + ": zp5 failed (status " + std::to_string(status) +
                "); its message is above, and zp5(1), EXIT STATUS, tells what it means");
  }
  return 0;
}

int Step::Replace() {
  const std::string fresh = scratch_ + "/" + build_.output;
  std::string made;
  if (!ReadWholeFile(fresh, made)) {
    return Fail(Shown(build_.config) + ": zp5 wrote no " + Shown(build_.output));
  }
  // Same bytes: the table keeps its time, and what depends on it stays built.
  std::string old;
  if (ReadWholeFile(output_, old) && old == made) {
    std::error_code ec;
    fs::remove(fresh, ec);
    return 0;
  }
  std::error_code ec;
  fs::create_directories(fs::path(output_).parent_path(), ec);
  fs::rename(fresh, output_, ec);
  if (ec) {
    return Fail("cannot replace " + Shown(output_) + ": " + ec.message(), 2);
  }
  replaced_ = true;
  return 0;
}

int Step::CompareCopy() {
  std::string copy;
  std::string made;
  if (ReadWholeFile(build_.against, copy) && ReadWholeFile(output_, made) &&
      WithLf(std::move(copy)) == WithLf(std::move(made))) {
    return 0;
  }
  // The table stays: it is current. The copy is what sources may include.
  std::string why = Shown(build_.against) + " is not what " + Shown(build_.config) +
                    " generates now (" + Shown(output_) +
                    "), and sources that include the copy would be built with a stale table";
  why += build_.update.empty() ? ": copy the new table over it"
                               : ": bring it up to date with '" + TerminalText(build_.update) + "'";
  Tell("zp5-check: " + why + "\n");
  return 1;
}

int Step::Run() {
  // The one name this step removes and replaces must lie inside WORK.
  if (const std::string outside = LeadsOutside(build_.output); !outside.empty()) {
    Tell("zp5-check: --output=" + TerminalText(build_.output) + " " + TerminalText(outside) +
         ": nothing is written or removed\n");
    return 2;
  }
  for (int (Step::*part)() : {&Step::Prepare, &Step::Check, &Step::RunZp5, &Step::Replace}) {
    if (const int status = (this->*part)(); status != 0) {
      return status;
    }
  }
  if (!build_.against.empty()) {
    if (const int status = CompareCopy(); status != 0) {
      return status;
    }
  }
  if (!build_.stamp.empty()) {
    if (!Touch(build_.stamp)) {
      return Fail("cannot write the stamp " + Shown(build_.stamp), 2);
    }
    // A table written anew takes the stamp's very time: make then sees it
    // neither older than the stamp (which would remake what it feeds every
    // time) nor newer (which would run the stamp's rule again).
    std::error_code ec;
    if (replaced_) {
      fs::last_write_time(output_, fs::last_write_time(build_.stamp, ec), ec);
    }
  }
  return 0;
}

}  // namespace

int BuildTable(const TableBuild& build) { return Step(build).Run(); }

}  // namespace zp5::check
