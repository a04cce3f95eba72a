// The output's name against a folder holding zp5.ini alone.
#include "empty_folder.h"

namespace zp5 {

bool CreatesInEmptyFolder(std::string_view name) {
  if (name.empty() || name.back() == '/') {
    return false;
  }
  const std::size_t lastSlash = name.rfind('/');
  const std::string_view last =
      lastSlash == std::string_view::npos ? name : name.substr(lastSlash + 1);
  if (last == "." || last == "..") {
    return false;
  }
  if (name.front() == '/') {
    return true;  // from the root: somewhere else
  }
  // Each folder on the way, from this one: "." stays, ".." leaves it, any
  // other name is no folder here.
  std::string_view folders = lastSlash == std::string_view::npos ? "" : name.substr(0, lastSlash);
  while (!folders.empty()) {
    const std::size_t slash = folders.find('/');
    const std::string_view folder = folders.substr(0, slash);
    folders = slash == std::string_view::npos ? "" : folders.substr(slash + 1);
    if (folder == "..") {
      return true;
    }
    if (!folder.empty() && folder != ".") {
      return false;
    }
  }
  return true;
}

}  // namespace zp5
