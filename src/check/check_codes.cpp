// The table of codes.
#include "check/check_codes.h"

#include <array>

namespace zp5::check {

namespace {

struct CodeInfo {
  std::string_view name;
  Severity severity;
};

// In the order of Code.
constexpr std::array<CodeInfo, kCodeCount> kCodes = {{
    {"no-outfile", Severity::kError},
    {"empty-outfile", Severity::kError},
    {"outfile-is-config", Severity::kError},
    {"no-minzp5", Severity::kError},
    {"fp-overflow", Severity::kError},
    {"fp-domain", Severity::kError},
    {"config-not-writable", Severity::kWarning},
    {"bom", Severity::kWarning},
    {"near-key", Severity::kWarning},
    {"maxzp5-after-minzp5", Severity::kWarning},
    {"no-maxzp5", Severity::kWarning},
    {"number-trailing", Severity::kWarning},
    {"number-missing", Severity::kWarning},
    {"number-clamped", Severity::kWarning},
    {"wrap", Severity::kWarning},
    {"flat-range", Severity::kWarning},
    {"outfile-space", Severity::kWarning},
    {"ctrl-z", Severity::kWarning},
    {"outfile-later", Severity::kNote},
    {"maxzp5-replaced", Severity::kNote},
    {"minzp5-later", Severity::kNote},
    {"digits-dropped", Severity::kNote},
    {"no-final-line-break", Severity::kNote},
}};

const CodeInfo& GetInfo(Code code) { return kCodes[static_cast<std::size_t>(code)]; }

}  // namespace

std::string_view GetCodeName(Code code) { return GetInfo(code).name; }

Severity GetSeverity(Code code) { return GetInfo(code).severity; }

std::string_view GetSeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kNote:
      return "note";
  }
  return "note";
}

bool FindCode(std::string_view name, Code& code) {
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    if (kCodes[i].name == name) {
      code = static_cast<Code>(i);
      return true;
    }
  }
  return false;
}

}  // namespace zp5::check
