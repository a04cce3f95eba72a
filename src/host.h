// The seam between zp5 and the machine it runs on: the configuration file,
// the output file and the console, behind one small interface. The system
// host (system_host.h) works on the real files; tests, fuzzers and
// benchmarks put a memory host in its place.
#ifndef ZP5_HOST_H
#define ZP5_HOST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zp5 {

/// How a read of the configuration ended.
enum class ReadStatus : uint8_t {
  kData,         ///< `size` bytes were read
  kEnd,          ///< the end of the file
  kInterrupted,  ///< a signal came first: nothing was read, and the read may be tried again
  kFailed,       ///< the read failed
};

struct ReadResult {
  ReadStatus status = ReadStatus::kEnd;
  std::size_t size = 0;
};

enum class ConsoleStream : uint8_t { kStdout, kStderr };

/// `name` without its leading "./" parts: "././zp5.ini" -> "zp5.ini"; how
/// the hosts that compare names, not files, see the same file.
inline std::string_view WithoutDotSlash(std::string_view name) {
  while (name.substr(0, 2) == "./") {
    name.remove_prefix(2);
  }
  return name;
}

/// One configuration file and one output file are open at a time; opening
/// one closes any the host still has open of the same side.
class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;

  /// Opens `name` for reading and updating ("r+"): a missing file, a folder
  /// or a file that cannot be opened for writing fails. Nothing is written.
  virtual bool OpenInput(const char* name) = 0;
  /// Reads up to `size` bytes into `buffer`.
  virtual ReadResult ReadInput(char* buffer, std::size_t size) = 0;
  virtual void CloseInput() = 0;

  /// Creates `name`, or truncates the file it names, for writing; refuses,
  /// before anything is truncated, a name that opens the same file as
  /// `protectedName` (also through another path or a link).
  virtual bool CreateOutput(const std::string& name, const char* protectedName) = 0;
  /// Writes all `size` bytes; false when that fails.
  virtual bool WriteOutput(const char* bytes, std::size_t size) = 0;
  /// Closes the output; false when the close reports a failure.
  virtual bool CloseOutput() = 0;
  /// The longest output name, in bytes without a terminating NUL, that the
  /// system takes; a longer one is refused before it is handed over.
  virtual std::size_t OutputNameLimit() = 0;

  /// Writes `text` to the console stream as it stands; a failure is dropped.
  virtual void WriteToConsole(ConsoleStream stream, std::string_view text) = 0;
  /// True when messages should be written in code page 866 rather than UTF-8.
  virtual bool ConsoleUsesCp866() = 0;
};

}  // namespace zp5

#endif  // ZP5_HOST_H
