// The findings kept.
#include "check/findings.h"

#include <algorithm>

#include "console.h"
#include "number_text.h"

namespace zp5::check {

// Makes findings and decides which of them are shown. MakeFinding copies what it needs out of a
// LineView; Add then keeps or merely counts the finding, and AllowOnLine only records what to
// silence. Silencing is applied when Shown, Omitted or HasErrorOrWarning is asked, so an
// allow-comment also reaches findings added before it, and the answers may change until the whole
// configuration has been read.
std::string General10(double x) {
  char text[kNumberTextSize];
  return std::string(text, GetGeneral10Text(x, text));
}

// Both appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) of
// "..." + std::string.
std::string QuotedStop(std::string_view message, int status) {
  std::string text = "\"";
  text.append(message).append("\", status ").append(std::to_string(status));
  return text;
}

std::string FloatingPointStopText(std::string_view stop) {
  std::string text(kFloatingPointError);
  text.append(stop).append(".");
  return text;
}

Finding MakeFinding(Code code, const LineView& line, uint64_t column, std::string message,
                    std::string fix) {
  Finding finding;
  finding.code = code;
  finding.line = line.number;
  finding.column = line.number == 0 ? 0 : column;
  finding.lineOffset = line.offset;
  finding.lineLength = line.length;
  finding.lineCrs = line.crs;
  finding.message = std::move(message);
  finding.fix = std::move(fix);
  // A copy, since `held` is only a view and the finding may outlive the bytes it points to.
  finding.shown = std::string(line.held);
  finding.shownCut = line.cut;
  return finding;
}

void FindingList::Add(Finding finding) {
  uint64_t& count = counts_[static_cast<std::size_t>(finding.code)];
  // The 100th finding of a code is still kept; the 101st only raises the count, and Omitted then
  // gives 1.
  if (++count <= kKeptPerCode) {
    kept_.push_back(std::move(finding));
  }
}

// Multiplies the growth: a count that went from 100 to 103, with `times` 5, rises by 15 more.
// Nothing is added to the kept findings.
void FindingList::CountAgain(const Tally& before, const Tally& after, uint64_t times) {
  for (std::size_t i = 0; i < kCodeCount; ++i) {
    counts_[i] += (after.counts[i] - before.counts[i]) * times;
  }
}

void FindingList::AllowOnLine(uint64_t line, Code code) {
  if (lineAllows_.size() < kLineAllowsKept) {
    lineAllows_.push_back({line, code});
  }
}

bool FindingList::IsAllowedOnLine(uint64_t line, Code code) const {
  return std::any_of(lineAllows_.begin(), lineAllows_.end(),
                     [&](const LineAllow& a) { return a.line == line && a.code == code; });
}

// The pointers lead into kept_, so a later Add may leave them dangling.
std::vector<const Finding*> FindingList::Shown() const {
  std::vector<const Finding*> shown;
  for (const Finding& finding : kept_) {
    if (!IsAllowed(finding.code) && !IsAllowedOnLine(finding.line, finding.code)) {
      shown.push_back(&finding);
    }
  }
  std::stable_sort(shown.begin(), shown.end(), [](const Finding* a, const Finding* b) {
    return a->line != b->line ? a->line < b->line : a->column < b->column;
  });
  return shown;
}

uint64_t FindingList::Omitted(Code code) const {
  const uint64_t count = counts_[static_cast<std::size_t>(code)];
  return IsAllowed(code) || count <= kKeptPerCode ? 0 : count - kKeptPerCode;
}

bool FindingList::HasErrorOrWarning() const {
  const std::vector<const Finding*> shown = Shown();
  if (std::any_of(shown.begin(), shown.end(), [](const Finding* finding) {
        return GetSeverity(finding->code) != Severity::kNote;
      })) {
    return true;
  }
  for (std::size_t i = 0; i < kCodeCount; ++i) {
    const auto code = static_cast<Code>(i);
    if (Omitted(code) != 0 && GetSeverity(code) != Severity::kNote) {
      return true;
    }
  }
  return false;
}

}  // namespace zp5::check
