// --diff's names relative to the folder zp5-check runs in.
#include "check_cli/diff_path.h"

#include <filesystem>
#include <system_error>

namespace zp5::check {

namespace fs = std::filesystem;

namespace {

bool GoesUp(const fs::path& path) {
  for (const fs::path& part : path) {
    if (part == "..") {
      return true;
    }
  }
  return false;
}

// `rel` when it is a path inside the current folder that names the same
// file as `given` (or, where `given` does not exist, when it is inside).
bool Inside(const fs::path& rel, const fs::path& given) {
  if (rel.empty() || rel == "." || GoesUp(rel) || rel.is_absolute() || rel.has_root_name()) {
    return false;
  }
  std::error_code ec;
  if (!fs::exists(given, ec)) {
    return true;
  }
  return fs::equivalent(rel, given, ec) && !ec;
}

// Single quotes for a shell: "it's" -> "'it'\''s'".
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace

std::string GetDiffPath(const std::string& given, std::string& refusal) {
  const fs::path path(given);
  if (!path.is_absolute() && !path.has_root_name() && !path.has_root_directory() && !GoesUp(path)) {
    return path.lexically_normal().generic_string();
  }
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  if (!ec) {
    // As written, then with every symbolic link of the folders resolved
    // (the current folder is known by its resolved path).
    const fs::path absolute = path.is_absolute() ? path : here / path;
    const fs::path written = absolute.lexically_normal().lexically_relative(here);
    if (Inside(written, path)) {
      return written.generic_string();
    }
    std::error_code folderError;
    const fs::path folder = fs::canonical(absolute.parent_path(), folderError);
    const fs::path resolvedHere = fs::canonical(here, ec);
    if (!ec && !folderError) {
      const fs::path resolved = (folder / path.filename()).lexically_relative(resolvedHere);
      if (Inside(resolved, path)) {
        return resolved.generic_string();
      }
    }
  }
  const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
  refusal =
      "lies outside the folder zp5-check runs in, and a patch cannot name it there "
      "(git apply takes no path through '..'): run it in a folder that holds the file, "
      "as in: cd " +
      ShellQuoted(folder) + " && zp5-check --diff " + ShellQuoted(path.filename().string());
  return {};
}

}  // namespace zp5::check
