// DOS text input: the configuration read in chunks through the host, with
// the two rules of DOS text mode applied here and nowhere else: every CR
// byte is dropped, and a Ctrl-Z ends the file where it stands. Lines of any
// length are handed out in parts, so that a line is never held whole.
#ifndef ZP5_DOS_TEXT_IN_H
#define ZP5_DOS_TEXT_IN_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos_text.h"
#include "host.h"
#include "line_marks.h"

namespace zp5 {

/// A line's first part holds at least this many of its bytes (or all of
/// them when the line is shorter): room for the longest key.
inline constexpr std::size_t kLineStartSize = 8;

/// The read side of a DOS text stream. `host` is set before the first open.
struct DosTextIn {
  Host* host = nullptr;
  bool isOpen = false;
  bool ended = false;            ///< end of data, a Ctrl-Z or a failed read: every later read fails
  bool endsAtCtrlZ = false;      ///< the chunk's data stops at a Ctrl-Z: no read after it
  bool openFailed = false;       ///< the last open failed
  bool readFailed = false;       ///< a read failed since the last open (kept after the close)
  const char* next = nullptr;    ///< unread part of the current chunk
  const char* end = nullptr;     ///< end of the chunk's data
  const char* nextCr = nullptr;  ///< the first CR at or after next, or end
  const char* nextLf = nullptr;  ///< the first LF at or after next, or end
  ChunkKind kind = ChunkKind::kOther;  ///< what the chunk's data holds besides lines
  uint64_t chunkOffset = 0;            ///< the file offset of chunk[0]
  std::size_t chunkSize =
      0;  ///< the bytes the chunk's read gave, a Ctrl-Z and what follows it included
  char lineStart[kLineStartSize];  ///< a line's first part, put together across chunks
  char chunk[kStreamBufferSize + kBlockSlack];
  uint64_t newlines[kStreamBufferSize / 64];  ///< the chunk's LF marks (MarkNewlines)
};

/// Opens `name` through in.host for reading and updating ("r+"), as the
/// configuration always is: a missing file, a folder or a file that cannot
/// be written fails. Nothing is ever written to it. Returns false on failure
/// (openFailed).
bool OpenDosTextIn(DosTextIn& in, const char* name);

/// Reads the first part of the next line: at least its first kLineStartSize
/// bytes, or the whole line when it is shorter, every CR dropped. `complete`
/// tells whether the line ends with this part (with its LF, or at the end of
/// the file); if not, GetDosLinePiece gives the rest. A Ctrl-Z ends the file
/// where it stands. `part` stays valid until the next read or the close.
/// Returns false at the end of the file, or when a read fails (readFailed).
/// "ab\r\ncd" -> "ab\n" complete, "cd" complete, end; "ab\x1a\n" -> "ab", end.
bool GetDosLineStart(DosTextIn& in, std::string_view& part, bool& complete);

/// Reads the next part of the line GetDosLineStart began (call it only while
/// `complete` is false). Returns false, with `complete` set, when the file
/// ends first.
bool GetDosLinePiece(DosTextIn& in, std::string_view& part, bool& complete);

/// The unread lines of the current chunk as they stand, with their LF marks,
/// for a copy in bulk: bit i % 64 of newlines[i / 64] is set when chunk[i]
/// is an LF; the lines start at chunk[start], the data ends at chunk[size],
/// and the chunk has kBlockSlack readable bytes behind it.
struct MarkedLines {
  const char* chunk = nullptr;
  const uint64_t* newlines = nullptr;
  std::size_t start = 0;
  std::size_t size = 0;
  bool crLf = false;  ///< a CR stands before some LF (and nowhere else): it is to be dropped
};

/// Sets `lines` to the unread lines of the current chunk. False, with
/// nothing set, when there are none or when they cannot be taken as they
/// stand: the chunk holds a CR that does not end a line. Inline: the scans
/// ask before every run of lines.
inline bool GetMarkedLines(const DosTextIn& in, MarkedLines& lines) {
  if (in.kind == ChunkKind::kOther || in.next == in.end) {
    return false;
  }
  lines.chunk = in.chunk;
  lines.newlines = in.newlines;
  lines.start = static_cast<std::size_t>(in.next - in.chunk);
  lines.size = static_cast<std::size_t>(in.end - in.chunk);
  lines.crLf = in.kind == ChunkKind::kCrLf;
  return true;
}

/// Moves past the marked lines the bulk copy took: reading goes on at
/// lines.chunk[next], the start of a line.
inline void SkipMarkedLines(DosTextIn& in, std::size_t next) { in.next = in.chunk + next; }

/// The file offset of the next unread byte, every byte counted (CR bytes
/// too): where the next line starts, once a line has been read to its end.
inline uint64_t GetDosTextOffset(const DosTextIn& in) {
  return in.chunkOffset + static_cast<uint64_t>(in.next - in.chunk);
}

/// Moves past the complete lines that follow in the current chunk and are
/// byte for byte the same as the `length` bytes just read (a whole line
/// with its LF, all in this chunk), and returns how many. The data ends
/// before a Ctrl-Z, so a line that holds one is never passed; a line the
/// chunk does not end is left to be read. "ab\nab\nab\nabc" after "ab\n"
/// -> 2, reading goes on at "abc".
uint64_t SkipRepeatedLines(DosTextIn& in, uint64_t length);

/// True when the data ended at a Ctrl-Z and bytes other than CR and LF
/// follow it (a Ctrl-Z and line breaks alone are an editor's end-of-file
/// mark), in the chunk or in the reads after it; call it before the close.
bool HasBytesPastCtrlZ(DosTextIn& in);

/// Reads past the rest of the current line (nothing when `complete`).
void SkipDosLine(DosTextIn& in, bool complete);

/// Closes the stream; harmless when it is not open. readFailed stays.
void CloseDosTextIn(DosTextIn& in);

}  // namespace zp5

#endif  // ZP5_DOS_TEXT_IN_H
