// The table of codes.
#include "check/check_codes.h"

#include <array>

namespace zp5::check {

namespace {

// Holds one row of text and severity per code and answers lookups in both directions: by code
// through an index, by name through a search.
struct CodeInfo {
  std::string_view name;
  Severity severity;
  std::string_view summary;
};

// Expands the same rows as the enum Code, in the same order, so row i describes the code whose
// value is i. GetInfo and FindCode both rest on this.
constexpr std::array<CodeInfo, kCodeCount> kCodes = {{
#define ZP5_CODE_INFO(enumerator, name, severity, summary) {name, Severity::severity, summary},
    ZP5_CHECK_CODES(ZP5_CODE_INFO)
#undef ZP5_CODE_INFO
}};

const CodeInfo& GetInfo(Code code) { return kCodes[static_cast<std::size_t>(code)]; }

}  // namespace

std::string_view GetCodeName(Code code) { return GetInfo(code).name; }

Severity GetSeverity(Code code) { return GetInfo(code).severity; }

std::string_view GetCodeSummary(Code code) { return GetInfo(code).summary; }

std::string_view GetSeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kNote:
      return "note";
  }
  // Reached only by a value that is no enumerator; without it the function would end with no
  // result.
  return "note";
}

// Compares whole names, case included, and leaves code untouched when none matches.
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
