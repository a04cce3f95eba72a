// DOS text input: the configuration read in chunks through the host, with
// the two rules of DOS text mode applied here and nowhere else: every CR
// byte is dropped, and a Ctrl-Z ends the file where it stands.
#ifndef ZP5_DOS_TEXT_IN_H
#define ZP5_DOS_TEXT_IN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos_text.h"
#include "host.h"
#include "line_marks.h"

namespace zp5 {

/// The read side of a DOS text stream. `host` is set before the first open.
struct DosTextIn {
  Host* host = nullptr;
  bool isOpen = false;
  bool ended = false;          ///< end of data, a Ctrl-Z or a failed read: every later read fails
  bool endsAtCtrlZ = false;    ///< the chunk's data stops at a Ctrl-Z: no read after it
  const char* next = nullptr;  ///< unread part of the current chunk
  const char* end = nullptr;   ///< end of the chunk's data
  ChunkKind kind = ChunkKind::kOther;  ///< what the chunk's data holds besides lines
  std::string line;                    ///< a line put together from pieces
  char chunk[kStreamBufferSize + kBlockSlack];
  uint64_t newlines[kStreamBufferSize / 64];  ///< the chunk's LF marks (MarkNewlines)
};

/// Opens `name` through in.host for reading and updating ("r+"), as the
/// configuration always is: a missing file, a folder or a file that cannot
/// be written fails. Nothing is ever written to it. Returns false on failure.
bool OpenDosTextIn(DosTextIn& in, const char* name);

/// Reads the next line: its bytes up to and including the line break (absent
/// on a last line without one), with every CR dropped. A Ctrl-Z ends the file
/// where it stands. `line` stays valid until the next read or the close.
/// Returns false at the end of the file (or after a read error).
/// "ab\r\ncd" -> "ab\n", "cd", end; "ab\x1a\n" -> "ab", end.
bool GetDosLine(DosTextIn& in, std::string_view& line);

/// Closes the stream; harmless when it is not open.
void CloseDosTextIn(DosTextIn& in);

}  // namespace zp5

#endif  // ZP5_DOS_TEXT_IN_H
