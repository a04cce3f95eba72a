// The configuration in memory.
#include "check/check_input.h"

#include <algorithm>
#include <cstring>

#include "empty_folder.h"
#include "program_state.h"

namespace zp5::check {

// Serves a configuration held in memory, and caps how much of another input is read. Opening goes
// back to the first byte, which a second pass over the same input relies on; each read then moves
// on from where the last one stopped, until the end is reported.
bool BytesInput::Open() {
  offset_ = 0;
  return true;
}

ReadResult BytesInput::Read(char* buffer, std::size_t size) {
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
  // Letter case counts here: with fileName_ "a/my.ini", the output "my.ini" is the configuration,
  // "My.ini" is not.
  if (plain == IniFileName || plain == base) {
    return OutputProbe::kIsConfig;
  }
  return !emptyFolder_ || CreatesInEmptyFolder(name) ? OutputProbe::kOpens : OutputProbe::kFails;
}

bool LimitedInput::Open() {
  read_ = 0;
  return inner_->Open();
}

ReadResult LimitedInput::Read(char* buffer, std::size_t size) {
  if (read_ < limit_) {
    // The request is cut to what the limit leaves: with a limit of 10 and 8 bytes read, a request
    // for 4 asks for 2.
    const ReadResult got =
        inner_->Read(buffer, static_cast<std::size_t>(std::min<uint64_t>(size, limit_ - read_)));
    read_ += got.status == ReadStatus::kData ? got.size : 0;
    return got;
  }
  if (past_ == Past::kEnd || size == 0) {
    longer_ = true;  // as far as known: the rest is not read
    return {ReadStatus::kEnd, 0};
  }
  // One byte more tells an input that ends exactly at the limit, which ends normally, from a
  // longer one, which fails.
  const ReadResult more = inner_->Read(buffer, 1);
  if (more.status == ReadStatus::kData) {
    longer_ = true;
    return {ReadStatus::kFailed, 0};
  }
  return more;
}

}  // namespace zp5::check
