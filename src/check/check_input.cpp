// The configuration in memory.
#include "check/check_input.h"

#include <algorithm>
#include <cstring>

#include "empty_folder.h"
#include "program_state.h"

namespace zp5::check {

// Serves a configuration from memory: Open rewinds, Read hands out the bytes piece by piece, and
// ProbeOutput judges an output name by its text alone.
bool BytesInput::Open() {
  offset_ = 0;
  return true;
}

ReadResult BytesInput::Read(char* buffer, std::size_t size) {
  // offset_ never passes the size, so the subtraction cannot wrap; a `size` of 0 gives kEnd too.
  const std::size_t got = std::min(size, bytes_.size() - offset_);
  if (got == 0) {
    return {ReadStatus::kEnd, 0};
  }
  std::memcpy(buffer, bytes_.data() + offset_, got);
  offset_ += got;
  return {ReadStatus::kData, got};
}

OutputProbe BytesInput::ProbeOutput(const std::string& name) {
  const std::string_view plain = WithoutDotSlash(name);
  const std::size_t slash = fileName_.find_last_of("/\\");
  const std::string_view base =
      slash == std::string_view::npos ? fileName_ : fileName_.substr(slash + 1);
  // For "conf/my.ini", "my.ini" and "./my.ini" both match `base`.
  if (plain == IniFileName || plain == base) {
    return OutputProbe::kIsConfig;
  }
  return !emptyFolder_ || CreatesInEmptyFolder(name) ? OutputProbe::kOpens : OutputProbe::kFails;
}

}  // namespace zp5::check
