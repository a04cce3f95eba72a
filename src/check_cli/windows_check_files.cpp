// The configuration file on Windows: the C runtime and std::filesystem.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "check_cli/check_files.h"
#include "program_state.h"

namespace zp5::check {

namespace {

// Opens, reads and probes the configuration file, and opens an output file under a lock. FileInput
// keeps its stream in file_ from Open to Close; a failed Open or Read leaves its reason in
// problem_, a failed ProbeOutput in outputProblem_. ProbeOutput judges a name from file status
// alone and creates nothing, whereas OpenForWriting creates the file if it is missing.
bool IsAbsolute(const std::string& name) {
  return std::filesystem::path(name).is_absolute() || (!name.empty() && name[0] == '/');
}

}  // namespace

// The colon counts because "C:zp5.ini" has a drive before the file name but no slash.
std::string_view FolderSeparators() { return "/\\:"; }

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

// In text mode the C runtime would drop the CR of each CR LF and stop at Ctrl-Z.
void SetBinaryStandardInput() { (void)_setmode(_fileno(stdin), _O_BINARY); }

bool FileInput::Open() {
  Close();
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path_, ec);
  if (ec) {
    problem_ = ec.message();
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    problem_ = std::filesystem::is_directory(status) ? "is a directory" : "is not a regular file";
    return false;
  }
  std::FILE* file = std::fopen(path_.c_str(), "rb");
  if (file == nullptr) {
    problem_ = std::strerror(errno);
    return false;
  }
  file_ = file;
  return true;
}

ReadResult FileInput::Read(char* buffer, std::size_t size) {
  auto* file = static_cast<std::FILE*>(file_);
  const std::size_t got = std::fread(buffer, 1, size, file);
  // Bytes that came before an error or the end are handed over first; the next call, getting none,
  // reports which it was. So a short count is not yet the end.
  if (got != 0) {
    return {ReadStatus::kData, got};
  }
  if (std::ferror(file) != 0) {
    problem_ = "read failed";
    return {ReadStatus::kFailed, 0};
  }
  return {ReadStatus::kEnd, 0};
}

void FileInput::Close() {
  if (file_ != nullptr) {
    (void)std::fclose(static_cast<std::FILE*>(file_));
  }
  // Cleared so that a second Close does nothing, which Open relies on.
  file_ = nullptr;
}

bool FileInput::OpensForUpdate() {
  // The read-only attribute is what refuses "r+" on Windows; it is read, not tried.
  std::error_code ec;
  const auto perms = std::filesystem::status(path_, ec).permissions();
  return !ec && (perms & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
}

OutputProbe FileInput::ProbeOutput(const std::string& name) {
  if (WithoutDotSlash(name) == IniFileName) {
    return OutputProbe::kIsConfig;
  }
  // Joining "/out/t.c" to a folder on D: would give "D:/out/t.c"; IsAbsolute keeps such a name as
  // it stands.
  const std::filesystem::path path =
      IsAbsolute(name) ? std::filesystem::path(name) : std::filesystem::path(folder_) / name;
  std::error_code ec;
  // Catches the configuration under another spelling or through a link, which the comparison of
  // names misses.
  if (std::filesystem::equivalent(path, path_, ec) && !ec) {
    return OutputProbe::kIsConfig;
  }
  const auto fails = [this](int error) {
    outputProblem_ = std::strerror(error);
    return OutputProbe::kFails;
  };
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status)) {
    const bool writable = (status.permissions() & std::filesystem::perms::owner_write) !=
                          std::filesystem::perms::none;
    // The folder test comes first, so a read-only folder is reported as a folder.
    return std::filesystem::is_directory(status) ? fails(EISDIR)
           : !writable                           ? fails(EACCES)
                                                 : OutputProbe::kOpens;
  }
  // Nothing has this name yet, so what counts is whether its folder exists. A bare "t.c" has an
  // empty parent path, for which "." stands in.
  return std::filesystem::is_directory(path.parent_path().empty() ? "." : path.parent_path(), ec)
             ? OutputProbe::kOpens
             : fails(ENOENT);
}

std::FILE* OpenForWriting(const std::string& path, void (*tellWaiting)(const std::string& path)) {
  // Opened without emptying it, then locked as zp5 locks its output, then
  // emptied.
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) {
    return nullptr;
  }
  const int fd = _fileno(file);
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    constexpr DWORD kWholeFile = MAXDWORD;
    OVERLAPPED start{};
    // Tried first without waiting, so that tellWaiting is called only when another holder has the
    // lock; the second call then blocks until it is released.
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kWholeFile,
                   kWholeFile, &start) == 0 &&
        GetLastError() == ERROR_LOCK_VIOLATION) {
      tellWaiting(path);
      start = OVERLAPPED{};
      (void)LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, kWholeFile, kWholeFile, &start);
    }
    if (_chsize(fd, 0) != 0) {
      (void)std::fclose(file);
      return nullptr;
    }
  }
  return file;
}

}  // namespace zp5::check
