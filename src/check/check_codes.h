// The findings of zp5-check: their codes, as tests and scripts match them,
// and their severities.
#ifndef ZP5_CHECK_CHECK_CODES_H
#define ZP5_CHECK_CHECK_CODES_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zp5::check {

/// An error or a warning makes zp5-check's status 1; a note does not.
enum class Severity : uint8_t { kError, kWarning, kNote };

enum class Code : uint8_t {
  kNoOutfile,
  kEmptyOutfile,
  kOutfileIsConfig,
  kNoMinzp5,
  kFpOverflow,
  kFpDomain,
  kConfigNotWritable,
  kBom,
  kNearKey,
  kMaxzp5AfterMinzp5,
  kNoMaxzp5,
  kNumberTrailing,
  kNumberMissing,
  kNumberClamped,
  kWrap,
  kFlatRange,
  kOutfileSpace,
  kCtrlZ,
  kOutfileLater,
  kMaxzp5Replaced,
  kMinzp5Later,
  kDigitsDropped,
  kNoFinalLineBreak,
};

inline constexpr std::size_t kCodeCount = static_cast<std::size_t>(Code::kNoFinalLineBreak) + 1;

/// "no-outfile", "near-key", ...
std::string_view GetCodeName(Code code);
Severity GetSeverity(Code code);
/// "error", "warning", "note".
std::string_view GetSeverityName(Severity severity);
/// The code of `name`; false when there is none of that name.
bool FindCode(std::string_view name, Code& code);

}  // namespace zp5::check

#endif  // ZP5_CHECK_CHECK_CODES_H
