// --fix: a configuration rewritten in place, whole, through a new file and
// a rename, and only where that is safe and loses nothing. Each system's
// file gives it.
#ifndef ZP5_CHECK_CLI_FIX_FILE_H
#define ZP5_CHECK_CLI_FIX_FILE_H

#include <cstdint>
#include <string>

namespace zp5::check {

/// What tells a file's bytes unchanged since a look: its identity, size and
/// times of last modification and of last change, to the nanosecond.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified = 0;  ///< nanoseconds
  int64_t changed = 0;   ///< nanoseconds
  bool operator==(const FileStamp&) const = default;
};

/// How a replacement ended.
struct FixOutcome {
  /// Why nothing was replaced (the file is as it was), or empty.
  std::string refused;
  /// Whether another program wrote the file after the last look and before
  /// the rename: the new file is in place, and the version written
  /// meanwhile is kept in `kept`, beside it ("zp5.ini.zp5-check-kept-Ab12Cd",
  /// with the file's owner, mode and attributes), or, where that file could
  /// not be written, `kept` is empty.
  bool lateWrite = false;
  std::string kept;
};

/// A configuration opened once, without following a symbolic link, and
/// read through that descriptor; replaced through it.
class FileToFix {
 public:
  FileToFix() = default;
  FileToFix(const FileToFix&) = delete;
  FileToFix& operator=(const FileToFix&) = delete;
  ~FileToFix();

  /// Opens and reads `path`, no more than one byte past `maxSize` (a longer
  /// file is refused). Returns why it may not be rewritten in place,
  /// or empty when it may: "is a symbolic link" (the rename would replace
  /// the link), "has 2 hard links" (it would part them), "is not writable"
  /// (a version-control lock or a read-only copy: the rename would defeat
  /// it), "is not a regular file".
  std::string Open(const std::string& path, uint64_t maxSize = UINT64_MAX);
  /// The bytes read.
  const std::string& bytes() const { return bytes_; }

  /// Writes `fixed` to a new file in the folder, with the file's owner,
  /// group, mode and extended attributes (ACLs among them; refused where the
  /// new file cannot take them), and renames it over the file, unless the
  /// file changed since it was read (its stamp, its bytes, or another file
  /// put at its name): then nothing is replaced. SIGINT, SIGTERM, SIGHUP
  /// and SIGQUIT meanwhile remove the new file before the process ends.
  FixOutcome Replace(const std::string& fixed);

 private:
  std::string path_;
  std::string bytes_;
  FileStamp stamp_;
#ifdef _WIN32
  void* file_ = nullptr;  ///< the FILE* it was read through
#else
  int fd_ = -1;  ///< the descriptor it was read through
#endif
};

}  // namespace zp5::check

#endif  // ZP5_CHECK_CLI_FIX_FILE_H
