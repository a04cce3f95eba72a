// DOS text files on every host: the configuration is read with every CR byte
// dropped and Ctrl-Z ending the file, and the output is written with the
// host's own line end (LF, or CR LF on Windows). Both streams can also work
// on memory, so that whole runs can be made inside a test or a fuzzer.
#ifndef ZP5_DOS_TEXT_H
#define ZP5_DOS_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace zp5 {

#ifdef _WIN32
inline constexpr std::string_view kNewline = "\r\n";
#else
inline constexpr std::string_view kNewline = "\n";
#endif

inline constexpr char kCtrlZ = '\x1a';  // DOS end-of-file mark
// Both streams move the file in chunks of this size: large enough that the
// system calls cost little next to the copying, small enough that a chunk
// stays in a core's cache while its lines are handed out.
inline constexpr std::size_t kStreamBufferSize = std::size_t{1} << 19;
// Room behind both buffers for reads and copies in whole blocks of up to 64
// bytes that run past the data.
inline constexpr std::size_t kBlockSlack = 64;

/// An in-memory stand-in for the files and the console of a run. While
/// gMemoryFiles points at one, every stream and console write uses it instead
/// of the file system.
struct MemoryFiles {
  std::optional<std::string> ini;      ///< bytes of zp5.ini; nullopt: no such file
  std::size_t iniPiece = 0;            ///< nonzero: zp5.ini is read in pieces of this
                                       ///< many bytes at most, as a file is read in chunks
  bool outOpenFails = false;           ///< the output file cannot be created
  bool outWriteFails = false;          ///< every write to the output fails
  std::optional<std::string> outName;  ///< name the output was created under
  std::string out;                     ///< bytes written to the output
  std::string stdoutText;
  std::string stderrText;
};
extern MemoryFiles* gMemoryFiles;

/// The read side of a DOS text stream.
struct DosTextIn {
  std::FILE* file = nullptr;  ///< null when closed or reading memory
  std::string_view pieces;    ///< memory still to be read in pieces (MemoryFiles::iniPiece)
  std::size_t pieceSize = 0;
  bool isOpen = false;
  bool ended = false;          ///< end of data or Ctrl-Z met: every later read fails
  const char* next = nullptr;  ///< unread part of the current chunk
  const char* end = nullptr;
  bool chunkIsPlain = false;    ///< the chunk holds no CR and no Ctrl-Z
  bool newlinesMarked = false;  ///< data in chunk[] without Ctrl-Z, each LF marked in newlines[]
  bool chunkHasCrLf = false;    ///< a marked chunk whose CR bytes all stand before an LF
  std::string line;             ///< a line put together from pieces
  char chunk[kStreamBufferSize + kBlockSlack];
  uint64_t newlines[kStreamBufferSize / 64];  ///< bit i % 64 of word i / 64: chunk[i] is LF
};

/// Opens `name` for reading and updating ("r+"), as the configuration always
/// is: a missing file, a directory or a file that cannot be written fails.
/// Nothing is ever written to it. Returns false on failure.
bool OpenDosTextIn(DosTextIn& in, const char* name);

/// Reads the next line: its bytes up to and including the line break (absent
/// on a last line without one), with every CR dropped. A Ctrl-Z ends the file
/// where it stands. `line` stays valid until the next read or the close.
/// Returns false at the end of the file (or after a read error).
/// "ab\r\ncd" -> "ab\n", "cd", end; "ab\x1a\n" -> "ab", end.
bool GetDosLine(DosTextIn& in, std::string_view& line);

/// Closes the stream; harmless when it is not open.
void CloseDosTextIn(DosTextIn& in);

/// The write side: a buffered output stream that remembers any failure.
struct DosTextOut {
  std::FILE* file = nullptr;
  bool isOpen = false;
  bool failed = false;  ///< a write, flush or close has failed
  std::size_t used = 0;
  char buffer[kStreamBufferSize + kBlockSlack];
};

/// Creates (or truncates) `name` for writing. Refuses, before anything is
/// truncated, a name that is empty, holds a NUL byte, cannot be opened, or
/// names the same file as `protectedName` (the configuration: also through
/// "./", a symbolic or a hard link). Returns false on refusal.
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

/// Copies the values of the lines that follow in `in`, as long as each one
/// starts with `key`: the bytes after the key, line break included, as
/// PutDosText would write them. Stops in front of the first line that does
/// not start with the key, and wherever a line cannot be handled in bulk (it
/// goes on in the next chunk, the chunk holds a Ctrl-Z or a CR that does
/// not end a line (a CR before the LF is dropped), the data is not in the
/// chunk buffer, the key is longer than 8 bytes, or the host's line end is
/// CR LF): the caller reads that one with GetDosLine, and the next run starts
/// after it.
/// "CString=a\nCString=b\nmaxZP5=1\n" with "CString=" -> "a\nb\n", in front of "maxZP5=1".
void PutDosLineValues(DosTextIn& in, std::string_view key, DosTextOut& out);

/// Writes out what is buffered and closes. Returns false when any write,
/// flush or close of this stream has failed; harmless when not open.
bool CloseDosTextOut(DosTextOut& out);

/// Standard output and standard error, written as bytes. PutConsoleLine adds
/// the host's line end.
void PutStdout(std::string_view text);
void PutStderr(std::string_view text);
void PutStderrLine(std::string_view text);

/// True when messages should be written in code page 866 rather than UTF-8:
/// the locale's character set (LC_ALL, LC_CTYPE, LANG, the first one set) is
/// CP866 / IBM866, or on Windows the console's output code page is 866.
bool ConsoleUsesCp866();

}  // namespace zp5

#endif  // ZP5_DOS_TEXT_H
