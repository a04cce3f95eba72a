// The memory host and the runs over it.
#include "memory_host.h"

#include <algorithm>
#include <utility>

#include "console.h"
#include "driver.h"
#include "empty_folder.h"

namespace zp5 {

namespace {

bool SameMemoryName(std::string_view name, std::string_view other) {
  // Only `name` loses its leading "./", so `other` has to come without one to match.
  return WithoutDotSlash(name) == other;
}

}  // namespace

bool MemoryHost::OpenInput(const char* /*name*/) {
  readOffset_ = 0;
  // Opens count from 1 and only while the configuration exists, so a failingOpen of 0 matches none
  // and 2 lets the first open succeed.
  return files_.ini.has_value() && ++opens_ != files_.failingOpen;
}

ReadResult MemoryHost::ReadInput(char* buffer, std::size_t size) {
  const std::string& ini = *files_.ini;
  // The flag makes interruptions alternate with real reads: the retry passes and clears it, so the
  // read after that is interrupted again.
  if (files_.readsInterrupted && !interrupted_) {
    interrupted_ = true;
    return {ReadStatus::kInterrupted, 0};
  }
  interrupted_ = false;
  if (files_.iniPiece != 0) {
    size = std::min(size, files_.iniPiece);
  }
  if (files_.readFailsAt) {
    if (readOffset_ >= *files_.readFailsAt) {
      return {ReadStatus::kFailed, 0};
    }
    // Stops short of the failing offset: with readFailsAt 10 and pieces of 4, reads give 4, 4 and
    // 2 bytes, then fail. A shorter configuration reaches its end first.
    size = std::min(size, *files_.readFailsAt - readOffset_);
  }
  const std::size_t got = ini.copy(buffer, size, std::min(readOffset_, ini.size()));
  readOffset_ += got;
  return {got == 0 ? ReadStatus::kEnd : ReadStatus::kData, got};
}

void MemoryHost::CloseInput() { readOffset_ = 0; }

bool MemoryHost::CreateOutput(const std::string& name, const char* protectedName) {
  // Refusal comes before any change, so an earlier output's name and bytes survive it.
  if (files_.outOpenFails || SameMemoryName(name, protectedName) ||
      (files_.emptyFolder && !CreatesInEmptyFolder(name))) {
    return false;
  }
  files_.outName = name;
  files_.out.clear();
  outOpen_ = true;
  return true;
}

bool MemoryHost::WriteOutput(const char* bytes, std::size_t size) {
  if (files_.outWriteFails) {
    return false;
  }
  files_.out.append(bytes, size);
  return true;
}

bool MemoryHost::CloseOutput() {
  outOpen_ = false;
  return true;
}

void MemoryHost::WriteToConsole(ConsoleStream stream, std::string_view text) {
  (stream == ConsoleStream::kStdout ? files_.stdoutText : files_.stderrText).append(text);
  ++files_.consoleWrites;
  // Stays true once set, even after the output closes.
  files_.consoleWhileOutOpen = files_.consoleWhileOutOpen || outOpen_;
}

bool MemoryHost::ConsoleUsesCp866() { return files_.cp866 ? *files_.cp866 : LocaleUsesCp866(); }

std::size_t MemoryHost::OutputNameLimit() { return files_.outNameLimit; }

int RunZP5InMemory(MemoryFiles& files) {
  // A new host restarts the open count, but console text and consoleWrites add up when `files` is
  // reused.
  MemoryHost host(files);
  return RunZP5(host).status;
}

MemoryRun RunInMemory(MemoryFiles files) {
  MemoryRun run{0, std::move(files)};
  run.status = RunZP5InMemory(run.files);
  return run;
}

MemoryRun RunInMemory(std::string_view ini, std::size_t piece) {
  MemoryFiles files;
  // An empty `ini` is still a file that exists, unlike nullopt.
  files.ini.emplace(ini);
  files.iniPiece = piece;
  return RunInMemory(std::move(files));
}

std::string WithHostLineEnds(std::string_view lfText) {
  std::string host;
  for (const char c : lfText) {
    if (c == '\n') {
      host += kNewline;
    } else {
      host += c;
    }
  }
  return host;
}

}  // namespace zp5
