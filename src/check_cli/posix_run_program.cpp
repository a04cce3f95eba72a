// Starting zp5 on POSIX: fork, change into the folder, exec.
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "check_cli/run_program.h"

namespace zp5::check {

// Makes a relative program path absolute, then forks: the child changes folder and execs, while
// the parent reads a pipe and afterwards reaps the child. The pipe tells a failed start from a
// program that ran: a whole int read from it is the child's errno, and without one the wait status
// decides.
int RunProgramIn(const std::string& program, const std::string& folder, std::string& problem) {
  std::string path = program;
  // Done before the fork, since the child's chdir would change what a relative name means:
  // "build/zp5" run from /home becomes "/home/build/zp5".
  if (path.find('/') != std::string::npos && path.front() != '/') {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr) {
      problem = std::strerror(errno);
      return -1;
    }
    path = std::string(here) + "/" + path;
  }
  // What the child reports when its chdir or exec fails, through a pipe
  // closed by the exec.
  int report[2];
  if (::pipe(report) != 0) {
    problem = std::strerror(errno);
    return -1;
  }
  (void)::fcntl(report[1], F_SETFD, FD_CLOEXEC);
  const pid_t child = ::fork();
  if (child < 0) {
    problem = std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return -1;
  }
  if (child == 0) {
    ::close(report[0]);
    char* const arguments[] = {path.data(), nullptr};
    if (::chdir(folder.c_str()) == 0) {
      ::execvp(path.c_str(), arguments);
    }
    // Saved at once, as the write may change errno.
    const int failure = errno;
    (void)!::write(report[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(report[1]);
  int failure = 0;
  ssize_t got = 0;
  // End of file comes only once no write end is open, so the parent has closed its own.
  do {
    got = ::read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      problem = std::strerror(errno);
      return -1;
    }
  }
  if (got == static_cast<ssize_t>(sizeof failure)) {
    problem = std::strerror(failure);
    return -1;
  }
  if (WIFSIGNALED(status)) {
    problem = "killed by signal " + std::to_string(WTERMSIG(status));
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace zp5::check
