// The configuration as a file: opened read-only, and only when it is a
// regular file (a FIFO is opened without blocking and refused), with the
// file system's answers for the prediction.
#ifndef ZP5_CHECK_CLI_CHECK_FILES_H
#define ZP5_CHECK_CLI_CHECK_FILES_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "check/check_input.h"
#include "system_host.h"

namespace zp5::check {

class FileInput final : public CheckInput {
 public:
  explicit FileInput(std::string path);
  ~FileInput() override { Close(); }

  bool Open() override;
  ReadResult Read(char* buffer, std::size_t size) override;
  void Close() override;
  bool OpensForUpdate() override;
  OutputProbe ProbeOutput(const std::string& name) override;
  std::string OutputProblem() override { return outputProblem_; }
  std::size_t OutputNameLimit() override { return GetSystemOutputNameLimit(); }

  /// Why the file could not be opened or read: "No such file or directory",
  /// "is a directory", ...; empty while all went well.
  const std::string& problem() const { return problem_; }

 private:
  std::string path_;
  std::string folder_;  ///< the folder zp5 would run in: the path's folder
  std::string problem_;
  std::string outputProblem_;  ///< why the last probe failed
  void* file_ = nullptr;       ///< on Windows: a FILE*
  int fd_ = -1;                ///< on POSIX: the descriptor, and the file's identity
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

/// Reads the file `path` whole; false when it cannot.
bool ReadWholeFile(const std::string& path, std::string& bytes);

/// Opens `path` for writing, creating or emptying it, without waiting for
/// a reader: a FIFO that no program reads fails at once. A file is locked
/// as zp5 locks its output, before it is emptied: while another program
/// (a zp5 writing it) holds a lock on it, `tellWaiting(path)` is called
/// once and the open waits. Null when it cannot be opened.
std::FILE* OpenForWriting(const std::string& path, void (*tellWaiting)(const std::string& path));

/// A configuration given on standard input or by an editor (an unsaved
/// buffer), standing in for the file `path`: its bytes are in memory, and the
/// prediction looks at the file system as for `path` (its folder, and the
/// file itself where it exists).
class StandInInput final : public CheckInput {
 public:
  /// `bytes` are viewed, not copied (an editor's document may be large):
  /// they must outlive the input.
  StandInInput(std::string_view bytes, std::string path);

  bool Open() override { return memory_.Open(); }
  ReadResult Read(char* buffer, std::size_t size) override { return memory_.Read(buffer, size); }
  void Close() override {}
  bool OpensForUpdate() override { return !exists_ || file_.OpensForUpdate(); }
  OutputProbe ProbeOutput(const std::string& name) override { return file_.ProbeOutput(name); }
  std::string OutputProblem() override { return file_.OutputProblem(); }
  std::size_t OutputNameLimit() override { return file_.OutputNameLimit(); }

 private:
  std::string path_;
  BytesInput memory_;  ///< reads the bytes
  FileInput file_;
  bool exists_ = false;
};

/// Whether standard output is a terminal.
bool StandardOutputIsTerminal();

/// Standard input in binary mode, where the system translates line ends:
/// the configuration's bytes are read as they are.
void SetBinaryStandardInput();

/// The characters that end a folder's name in a path: "/" on POSIX; "/",
/// "\\" and a drive's ":" on Windows. Each system's file gives its own.
std::string_view FolderSeparators();

/// The folder of a path, "." when it names none: "tables/pwm/zp5.ini" ->
/// "tables/pwm".
std::string FolderOf(const std::string& path);

}  // namespace zp5::check

#endif  // ZP5_CHECK_CLI_CHECK_FILES_H
