// Number values: what the core's scanner and conversion say of them, told
// as findings.
#include "check/number_findings.h"

#include <algorithm>
#include <cctype>

#include "console.h"
#include "driver.h"
#include "number_parse.h"

namespace zp5::check {

namespace {

// Turns what the run's number scanner and conversion made of one value into findings. Start clears
// what the value before left, Put follows each part as it arrives and looks for the first byte
// after the number that is not blank, Take stores the scanned and converted number, and End reads
// all of this to add the findings. Take has to come before End, since Start leaves both numbers
// empty. Positions are kept as offsets from the value's first byte, and End adds the value's
// column to them.
constexpr std::size_t kStartKept = 64;
constexpr std::size_t kTrailingKept = 16;
constexpr std::size_t kHexDigitsShown = 15;  // up to 2^60: exact in a double and in the text

// The range '\t' to '\r' holds the line break too, so a value's own line end never counts as text
// after its number.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many bytes of b as a has. The casts
  // are needed because std::tower is undefined for a negative char.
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
  // Only three bytes are compared, so "infinity" matches as well, while a shorter text such as
  // "in" fails on its size.
  const std::string_view word = text.substr(0, 3);
  return EqualsIgnoringCase(word, "inf") || EqualsIgnoringCase(word, "nan");
}

// The bytes of another format's separator that follow zp5's '=' in
// "key==1" and "key=>1" ('=' or '>'), when a number follows them: 1; else 0.
std::size_t OtherSeparatorSize(std::string_view value) {
  if (value.empty() || (value.front() != '=' && value.front() != '>')) {
    return 0;
  }
  const std::string_view rest = SkipBlanks(value.substr(1));
  std::size_t digit = 0;
  if (digit < rest.size() && (rest[digit] == '+' || rest[digit] == '-')) {
    ++digit;
  }
  if (digit < rest.size() && rest[digit] == '.') {
    ++digit;
  }
  return digit < rest.size() && IsDigit(rest[digit]) ? 1 : 0;
}

// The fix for text after a number: "2,5" -> "write 2.5" (the comma made a
// point), "1,5e2" -> "write 1.5e2", "1,000" -> no certain fix (a thousands
// separator or a decimal comma), "0x10" -> "hexadecimal is not read: write
// 16" (the number and its hex digits replaced). The edit's offsets count
// from the number's first byte.
struct TrailingFixText {
  std::string prose;
  bool certain = false;
  std::size_t from = 0;
  std::size_t length = 0;
  std::string text;
};

// `trailing` must hold at least one byte, as its first is read without a check. An empty `number`
// gets no fix.
TrailingFixText TrailingFix(std::string_view number, const DecimalNumber& scanned,
                            std::string_view trailing) {
  // A number that already has a point or an exponent is left out: in "1.5,2" the comma cannot be
  // the decimal point. This also keeps number.front() below from reading an empty text.
  const bool digitsOnly = !number.empty() && std::all_of(number.begin(), number.end(), [](char c) {
    return IsDigit(c) || c == '-' || c == '+';
  });
  if (digitsOnly && trailing.size() >= 2 && trailing[0] == ',' && IsDigit(trailing[1])) {
    std::size_t end = 1;
    while (end < trailing.size() && IsDigit(trailing[end])) {
      ++end;
    }
    const std::string fraction(trailing.substr(1, end - 1));
    // An exponent after the fraction belongs to the number meant.
    std::size_t exponentEnd = end;
    // The exponent counts only if a digit follows the 'e' and its optional sign: in "1,5e+2"
    // exponentEnd moves from 2 to 5, in "1,5e" it stays at 2 and the text proposed is 1.5.
    if (end < trailing.size() && (trailing[end] == 'e' || trailing[end] == 'E')) {
      std::size_t digit = end + 1;
      if (digit < trailing.size() && (trailing[digit] == '+' || trailing[digit] == '-')) {
        ++digit;
      }
      if (digit < trailing.size() && IsDigit(trailing[digit])) {
        while (digit < trailing.size() && IsDigit(trailing[digit])) {
          ++digit;
        }
        exponentEnd = digit;
      }
    }
    const std::string meant =
        std::string(number) + "." + fraction + std::string(trailing.substr(end, exponentEnd - end));
    const std::size_t integerDigits =
        number.size() - (number.front() == '-' || number.front() == '+' ? 1 : 0);
    // Four or more digits before the comma rule out a thousands separator, so "1234,567" gets the
    // certain fix 1234.567, while "1,000" and "-12,500" get both readings and no edit.
    if (fraction.size() == 3 && exponentEnd == end && integerDigits <= 3) {
      return {std::string("a comma before three digits is ambiguous: write ") +
                  std::string(number) + fraction + " for thousands, or " + meant +
                  " for a decimal comma",
              false,
              0,
              0,
              {}};
    }
    // The edit touches the comma alone, the byte right after the number; the digits and the
    // exponent stay as they stand.
    return {std::string("write ") + meant, true, number.size(), 1, "."};
  }
  if (scanned.digits == 0 && digitsOnly && (trailing[0] == 'x' || trailing[0] == 'X')) {
    // The 16 bytes kept hold at most 15 digits after the 'x', which is 60 bits, so the sum cannot
    // overflow. "0x1f" gives 1, then 1 * 16 + 15 = 31.
    uint64_t value = 0;
    std::size_t count = 0;
    for (std::size_t i = 1;
         i < trailing.size() && std::isxdigit(static_cast<unsigned char>(trailing[i])) != 0;
         ++i, ++count) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(trailing[i])));
      value = value * 16 + static_cast<uint64_t>(IsDigit(c) ? c - '0' : c - 'a' + 10);
    }
    // A byte that is no hex digit has to follow within the kept text; without it the digits may go
    // on unseen and the value would be wrong.
    const bool shown = count != 0 && count <= kHexDigitsShown && 1 + count < trailing.size() &&
                       !std::isxdigit(static_cast<unsigned char>(trailing[1 + count]));
    const std::string decimal = std::string(scanned.negative ? "-" : "") + std::to_string(value);
    if (!shown) {
      return {"hexadecimal is not read", false, 0, 0, {}};
    }
    // The edit starts at the sign, which `decimal` repeats if it is a minus: "-0x10" has 2 + 1 + 2
    // = 5 bytes replaced by "-16".
    return {"hexadecimal is not read: write " + decimal, true, 0, number.size() + 1 + count,
            decimal};
  }
  return {};
}

}  // namespace

void NumberScan::Start(uint64_t valueColumn) {
  // trailingAt_ keeps its old value, which is harmless as it is read only once trailingFound_ is
  // set again.
  ended_ = false;
  scanned_ = {};
  converted_ = {};
  valueColumn_ = valueColumn;
  size_ = 0;
  start_.clear();
  trailingFound_ = false;
  trailing_.clear();
}

void NumberScan::Put(std::string_view part, const NumberStream& scanner) {
  // Once 64 bytes are kept, the count is 0 and nothing more is appended.
  start_.append(part.substr(0, kStartKept - std::min(kStartKept, start_.size())));
  ended_ = scanner.state == NumberState::kDone;
  if (ended_) {
    // size_ is still the offset of this part in the value here, so it may grow only after the
    // search.
    FindTrailing(part, size_, scanner.number.end);
  }
  size_ += part.size();
}

void NumberScan::Take(const DecimalNumber& scanned, const NumberValue& converted) {
  scanned_ = scanned;
  converted_ = converted;
}

// Looks for the first byte other than white space after the number's end,
// in a part that begins at `partOffset` of the value.
void NumberScan::FindTrailing(std::string_view part, std::size_t partOffset,
                              std::size_t numberEnd) {
  // Later parts fill up what was found, so that a value split as "2," and "5" still gives ",5" and
  // the same fix.
  if (trailingFound_) {
    if (trailing_.size() < kTrailingKept) {
      trailing_.append(part.substr(0, kTrailingKept - trailing_.size()));
    }
    return;
  }
  const std::size_t end = numberEnd;
  // A number that ended in an earlier part starts the search at 0; with the part at 10 and the end
  // at 12 it starts at 2.
  for (std::size_t i = end > partOffset ? end - partOffset : 0; i < part.size(); ++i) {
    if (!IsBlank(part[i])) {
      trailingFound_ = true;
      trailingAt_ = partOffset + i;
      trailing_ = std::string(part.substr(i, kTrailingKept));
      return;
    }
  }
}

void NumberScan::End(const LineView& line, FindingList& findings) {
  const DecimalNumber& number = scanned_;
  if (!ended_) {
    // the number ended with the value: only its kept start is left
    FindTrailing(start_, 0, number.end);
  }
  const NumberValue& value = converted_;
  if (value.overflow) {
    findings.Add(
        MakeFinding(Code::kFpOverflow, line, valueColumn_,
                    "this number lies beyond the range of the 80-bit floating-point "
                    "unit: zp5 stops with " +
                        QuotedStop(FloatingPointStopText(kOverflowStop), kStatusBadRange)));
    return;
  }
  const std::string_view written = SkipBlanks(start_);
  if (!number.anyDigit && number.word == NumberWord::kNone) {
    if (IsWordLikeSpecial(written)) {
      const std::size_t wordSize = written.front() == '+' || written.front() == '-' ? 4 : 3;
      findings.Add(MakeFinding(Code::kNumberMissing, line, valueColumn_,
                               std::string("'") + std::string(written.substr(0, wordSize)) +
                                   "' is no number here, so the value reads as 0: only +INF, "
                                   "-INF, +NAN and -NAN count, upper case after a sign"));
    } else if (const std::size_t extra = OtherSeparatorSize(written); extra != 0) {
      // "maxZP5==100", "maxZP5=>100": zp5's '=' and the rest of another
      // format's separator, which the number cannot start with.
      // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) of
      // "..." + std::string.
      std::string message = "'=";
      message.append(written.substr(0, extra)).append("' is no separator of zp5's: the value ");
      message.append("starts with '").append(written.substr(0, extra));
      message.append("', holds no number, and reads as 0");
      Finding finding = MakeFinding(Code::kNumberMissing, line, valueColumn_, std::move(message),
                                    "write '=' alone before the number");
      finding.edits.push_back({valueColumn_ - 1 + (start_.size() - written.size()), extra, ""});
      findings.Add(std::move(finding));
    } else {
      findings.Add(MakeFinding(Code::kNumberMissing, line, valueColumn_,
                               "the value holds no number, so it reads as 0"));
    }
    return;
  }
  if (trailingFound_ && number.word == NumberWord::kNone) {
    const std::size_t numberStart = start_.size() - written.size();
    const std::string_view numberText =
        number.end <= start_.size() && number.end > numberStart
            ? std::string_view(start_).substr(numberStart, number.end - numberStart)
            : std::string_view();
    std::string shown;
    for (const char c : trailing_) {
      if (c == '\n') {
        break;
      }
      shown += c;
    }
    TrailingFixText fix = TrailingFix(numberText, number, trailing_);
    Finding finding = MakeFinding(
        Code::kNumberTrailing, line, valueColumn_ + trailingAt_,
        "the number ends here: '" + shown +
            std::string("' after it is not read, so the value reads as ") + General10(value.value),
        std::move(fix.prose));
    if (fix.certain && !numberText.empty() && trailingAt_ == number.end) {
      // From the line's start: the key, the blanks, then the number.
      finding.edits.push_back(
          {valueColumn_ - 1 + numberStart + fix.from, fix.length, std::move(fix.text)});
    }
    findings.Add(std::move(finding));
  }
  if (value.clamp == NumberClamp::kToLargest) {
    findings.Add(MakeFinding(
        Code::kNumberClamped, line, valueColumn_,
        std::string(
            "this magnitude lies beyond the double range: it reads as the largest double, ") +
            General10(value.value)));
  } else if (value.clamp == NumberClamp::kToZero) {
    findings.Add(
        MakeFinding(Code::kNumberClamped, line, valueColumn_,
                    std::string("this nonzero magnitude is too small for a double: it reads as ") +
                        General10(value.value)));
  }
  if (number.digitsDropped) {
    findings.Add(MakeFinding(Code::kDigitsDropped, line, valueColumn_,
                             "this number has more than 18 significant digits: the later ones "
                             "are dropped, not rounded"));
  }
}

}  // namespace zp5::check
