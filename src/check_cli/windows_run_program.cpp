// Starting zp5 on Windows: CreateProcess with the folder as the current one.
#include <windows.h>

#include <string>

#include "check_cli/run_program.h"

namespace zp5::check {

namespace {

// Starts a program with CreateProcessA, waits for it without a time limit and returns its exit
// code, or -1 with a message. SystemMessage cuts the line break and full stop off the system's
// text, so "Access is denied.\r\n" becomes "Access is denied"; a code without a text, such as
// 9999, would give "error 9999".
std::string SystemMessage(DWORD code) {
  char text[512];
  const DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, code, 0, text, sizeof text, nullptr);
  std::string message(text, size);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace

int RunProgramIn(const std::string& program, const std::string& folder, std::string& problem) {
  // A name with a folder is taken from the current folder, not the child's.
  std::string path = program;
  if (path.find_first_of("/\\") != std::string::npos) {
    char full[MAX_PATH * 4];
    const DWORD size = GetFullPathNameA(program.c_str(), sizeof full, full, nullptr);
    // A buffer too small makes the call return the size it needs, so such a result means that
    // nothing usable was stored.
    if (size == 0 || size >= sizeof full) {
      problem = SystemMessage(GetLastError());
      return -1;
    }
    path.assign(full, size);
  }
  // The quotes keep a path with spaces, such as C:\my tools\zp5.exe, in one piece.
  std::string commandLine = "\"" + path + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // A null application name makes the system take the bare name from the command line and search
  // for it.
  if (!CreateProcessA(path.find_first_of("/\\") != std::string::npos ? path.c_str() : nullptr,
                      commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                      &startup, &process)) {
    problem = SystemMessage(GetLastError());
    return -1;
  }
  CloseHandle(process.hThread);
  DWORD status = 0;
  const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process.hProcess, &status) != 0;
  CloseHandle(process.hProcess);
  if (!ended) {
    problem = SystemMessage(GetLastError());
    return -1;
  }
  return static_cast<int>(status);
}

}  // namespace zp5::check
