// Number values: what the core's scanner says of them, told as findings.
#include "check/number_findings.h"

#include <algorithm>
#include <cctype>

#include "number_parse.h"

namespace zp5::check {

namespace {

constexpr std::size_t kStartKept = 64;

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The value's text without its white space around, for messages.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// "inf", "+inf", "INF", "nan": the words that look like a special value
// but are none (INF and NAN count only upper case, right after a sign).
bool IsWordLikeSpecial(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    text.remove_prefix(1);
  }
  const std::string_view word = text.substr(0, 3);
  return EqualsIgnoringCase(word, "inf") || EqualsIgnoringCase(word, "nan");
}

}  // namespace

void NumberScan::Start(uint64_t valueColumn) {
  StartNumberStream(stream_);
  valueColumn_ = valueColumn;
  start_.clear();
}

void NumberScan::Put(std::string_view part) {
  start_.append(part.substr(0, kStartKept - std::min(kStartKept, start_.size())));
  PutNumberStream(stream_, part);
}

bool NumberScan::End(const LineView& line, FindingList& findings, double& value) {
  std::string text;
  GetNumberStreamText(stream_, text);
  if (!GetNumberValue(text, value)) {
    findings.Add(MakeFinding(Code::kFpOverflow, line, valueColumn_,
                             "this number lies beyond the range of the 80-bit floating-point "
                             "unit: zp5 stops with \"Floating point error: Overflow.\", status 3"));
    return false;
  }
  const std::string_view shown = Trimmed(start_);
  if (!stream_.anyDigit && !stream_.special) {
    if (IsWordLikeSpecial(shown)) {
      findings.Add(MakeFinding(Code::kNumberMissing, line, valueColumn_,
                               "'" + std::string(shown.substr(0, 4)) +
                                   "' is no number here, so the value reads as 0: only +INF, "
                                   "-INF, +NAN and -NAN count, upper case after a sign"));
    } else {
      findings.Add(MakeFinding(Code::kNumberMissing, line, valueColumn_,
                               "the value holds no number, so it reads as 0"));
    }
  }
  return true;
}

}  // namespace zp5::check
