// Starting zp5 for the build step of one table: one file per system
// (posix_run_program.cpp, windows_run_program.cpp), the build picking one.
#ifndef ZP5_CHECK_CLI_RUN_PROGRAM_H
#define ZP5_CHECK_CLI_RUN_PROGRAM_H

#include <string>

namespace zp5::check {

/// Runs `program` with no arguments in `folder`, its standard streams this
/// process's, and waits for it. A `program` with a folder in its name is
/// taken from the current folder, a bare name looked up on PATH. Returns
/// its exit status; -1 when it could not be started or did not exit, with
/// `problem` saying why ("No such file or directory", "killed by signal 9").
int RunProgramIn(const std::string& program, const std::string& folder, std::string& problem);

}  // namespace zp5::check

#endif  // ZP5_CHECK_CLI_RUN_PROGRAM_H
