// Standard input on POSIX.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "lsp/standard_input.h"

namespace zp5::lsp {

// Retries a read that a signal interrupted; any other error returns 0, which ends the input.
std::size_t StandardInput::Read(char* buffer, std::size_t size) {
  while (true) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, size);
    if (got >= 0) {
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) {
      return 0;
    }
  }
}

bool StandardInput::Ready() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  // A hang-up counts as ready too, since a read then returns without waiting.
  return ::poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP)) != 0;
}

void SetBinaryStandardStreams() {}

}  // namespace zp5::lsp
