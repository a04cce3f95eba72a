// --fix: a configuration rewritten in place, whole, through a new file and
// a rename, and only where that is safe. Each system's file gives it.
#ifndef ZP5_CHECK_CLI_FIX_FILE_H
#define ZP5_CHECK_CLI_FIX_FILE_H

#include <cstdint>
#include <string>

namespace zp5::check {

/// What tells a file's bytes unchanged since a look: its identity, size and
/// time of last change.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t changed = 0;  ///< nanoseconds
  bool operator==(const FileStamp&) const = default;
};

/// Why `path` may not be rewritten in place, or empty when it may: "is a
/// symbolic link" (the rename would replace the link), "has 2 hard links"
/// (it would part them), "is not writable" (a version-control lock or a
/// read-only copy: the rename would defeat it), "is not a regular file".
/// Sets `stamp` and reads the bytes into `bytes` when it may.
std::string PrepareInPlace(const std::string& path, FileStamp& stamp, std::string& bytes);

/// Writes `bytes` to a new file in `path`'s folder, with `path`'s mode, and
/// renames it over `path`, unless `path` no longer has `stamp` (it changed
/// during the check): then nothing is replaced. Returns the reason of a
/// failure, or empty.
std::string ReplaceInPlace(const std::string& path, const FileStamp& stamp,
                           const std::string& bytes);

}  // namespace zp5::check

#endif  // ZP5_CHECK_CLI_FIX_FILE_H
