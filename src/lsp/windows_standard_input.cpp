// Standard input on Windows.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "lsp/standard_input.h"

namespace zp5::lsp {

std::size_t StandardInput::Read(char* buffer, std::size_t size) {
  // _read returns what the pipe holds; fread would wait for `size` bytes.
  const int got = _read(_fileno(stdin), buffer, static_cast<unsigned>(size));
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool StandardInput::Ready() { return false; }

void SetBinaryStandardStreams() {
  (void)_setmode(_fileno(stdin), _O_BINARY);
  (void)_setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace zp5::lsp
