// Text output: the output file written through the host in large blocks,
// each line break as the host's line end, every failure remembered; and the
// output guard, which refuses names that cannot be or must not be written.
#ifndef ZP5_DOS_TEXT_OUT_H
#define ZP5_DOS_TEXT_OUT_H

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "dos_text.h"
#include "host.h"

namespace zp5 {

/// The write side: a buffered output stream that remembers any failure.
/// `host` is set before the first create.
struct DosTextOut {
  Host* host = nullptr;
  bool isOpen = false;
  bool failed = false;  ///< a write, flush or close has failed
  std::size_t used = 0;
  char buffer[kStreamBufferSize + kBlockSlack];
};

/// Creates (or truncates) `name` through out.host for writing. Refuses,
/// before anything is truncated, a name that is empty, holds a NUL byte, is
/// longer than the host's OutputNameLimit, cannot be opened, or names the
/// same file as `protectedName` (the configuration: also through "./", a
/// symbolic or a hard link). Returns false on refusal.
bool CreateDosTextOut(DosTextOut& out, const std::string& name, const char* protectedName);

/// PutDosText's general case: the buffer is full, or line ends are CR LF.
void PutDosTextSlow(DosTextOut& out, std::string_view text);

/// Appends bytes as they stand, each '\n' written as the host's line end.
inline void PutDosText(DosTextOut& out, std::string_view text) {
  if (kNewline.size() == 1 && text.size() <= kStreamBufferSize - out.used) {
    std::memcpy(out.buffer + out.used, text.data(), text.size());  // the common case
    out.used += text.size();
    return;
  }
  PutDosTextSlow(out, text);
}

/// Hands what is buffered to the host, leaving the buffer empty.
void FlushDosTextOut(DosTextOut& out);

/// Writes out what is buffered and closes. Returns false when any write,
/// flush or close of this stream has failed; harmless when not open.
bool CloseDosTextOut(DosTextOut& out);

/// Forgets a stream an earlier run left open, without writing its buffer.
void DropDosTextOut(DosTextOut& out);

}  // namespace zp5

#endif  // ZP5_DOS_TEXT_OUT_H
