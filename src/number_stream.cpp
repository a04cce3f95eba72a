// The streaming scan of a number: the syntax GetNumberValue reads, one byte
// at a time, keeping a bounded canonical text.
#include "number_stream.h"

#include <algorithm>
#include <iterator>

namespace zp5 {

namespace {

// Counts saturate here: far beyond every limit that matters.
constexpr int64_t kSaturated = int64_t{1} << 40;

// A point shifted further than this changes no result: with a written
// exponent of at most 4932 either way, 10,000 places more put the leading
// digit beyond the extended range (an infinity) or far below the smallest
// double (zero), as any larger shift does.
constexpr int64_t kShiftLimit = 10000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void PutByte(NumberStream& number, char c);

void PutMantissaByte(NumberStream& number, char c) {
  if (c == '.' && !number.pointSeen) {
    number.pointSeen = true;
    return;
  }
  if (!IsDigit(c)) {
    // An exponent counts only after a digit of the mantissa.
    number.state =
        number.anyDigit && (c == 'e' || c == 'E') ? NumberState::kExponentMark : NumberState::kDone;
    return;
  }
  number.anyDigit = true;
  if (number.digitCount == 0 && c == '0') {
    if (number.pointSeen && number.shift > -kSaturated) {
      --number.shift;  // leading zeros only move the point
    }
  } else if (number.digitCount < std::size(number.digits)) {
    number.digits[number.digitCount++] = c;
    number.shift -= number.pointSeen ? 1 : 0;
  } else if (!number.pointSeen && number.shift < kSaturated) {
    ++number.shift;  // a dropped integer digit still counts for the point
  }
}

void PutExponentDigit(NumberStream& number, char c) {
  number.state = NumberState::kExponentDigits;
  number.exponentWritten = true;
  if (number.exponent < kSaturated) {
    number.exponent = number.exponent * 10 + (c - '0');
  }
}

// The bytes after an explicit sign were no INF or NAN: they begin the
// mantissa.
void ReplayWord(NumberStream& number) {
  number.state = NumberState::kMantissa;
  const std::size_t size = number.wordSize;
  number.wordSize = 0;
  for (std::size_t i = 0; i < size; ++i) {
    PutByte(number, number.word[i]);
  }
}

void PutByte(NumberStream& number, char c) {
  switch (number.state) {
    case NumberState::kSpace:
      if (IsSpace(c)) {
        return;
      }
      if (c == '+' || c == '-') {
        number.negative = c == '-';
        number.state = NumberState::kAfterSign;
        return;
      }
      number.state = NumberState::kMantissa;
      PutMantissaByte(number, c);
      return;
    case NumberState::kAfterSign: {
      number.word[number.wordSize++] = c;
      if (number.wordSize < sizeof number.word) {
        return;
      }
      const std::string_view word(number.word, sizeof number.word);
      if (word == "INF" || word == "NAN") {
        number.special = true;
        number.state = NumberState::kDone;
        return;
      }
      ReplayWord(number);
      return;
    }
    case NumberState::kMantissa:
      PutMantissaByte(number, c);
      return;
    case NumberState::kExponentMark:
      if (c == '+' || c == '-') {
        number.exponentNegative = c == '-';
        number.state = NumberState::kExponentSign;
      } else if (IsDigit(c)) {
        PutExponentDigit(number, c);
      } else {
        number.state = NumberState::kDone;
      }
      return;
    case NumberState::kExponentSign:
    case NumberState::kExponentDigits:
      if (IsDigit(c)) {
        PutExponentDigit(number, c);
      } else {
        number.state = NumberState::kDone;
      }
      return;
    case NumberState::kDone:
      return;
  }
}

}  // namespace

void StartNumberStream(NumberStream& number) { number = NumberStream{}; }

void PutNumberStream(NumberStream& number, std::string_view part) {
  for (std::size_t i = 0; i < part.size() && number.state != NumberState::kDone; ++i) {
    if (number.state == NumberState::kMantissa && number.digitCount == std::size(number.digits)) {
      // The long runs: digits past the 18th are only counted, and after the
      // point not even that.
      std::size_t run = i;
      while (run < part.size() && IsDigit(part[run])) {
        ++run;
      }
      if (!number.pointSeen) {
        number.shift = std::min(kSaturated, number.shift + static_cast<int64_t>(run - i));
      }
      i = run;
      if (i == part.size()) {
        break;
      }
    } else if (number.state == NumberState::kMantissa && number.digitCount == 0 && part[i] == '0') {
      // Leading zeros: no digits, and before the point not even a shift.
      std::size_t run = i;
      while (run < part.size() && part[run] == '0') {
        ++run;
      }
      number.anyDigit = true;
      if (number.pointSeen) {
        number.shift = std::max(-kSaturated, number.shift - static_cast<int64_t>(run - i));
      }
      i = run;
      if (i == part.size()) {
        break;
      }
    }
    PutByte(number, part[i]);
  }
}

void GetNumberStreamText(NumberStream& number, std::string& text) {
  if (number.state == NumberState::kAfterSign) {
    ReplayWord(number);  // fewer than three bytes followed the sign
  }
  text.clear();
  if (number.special) {
    text += number.negative ? '-' : '+';
    text.append(number.word, sizeof number.word);
    return;
  }
  if (number.negative) {
    text += '-';
  }
  if (!number.anyDigit) {
    return;  // no number: a zero of the sign
  }
  const auto kept = static_cast<int64_t>(number.digitCount);
  if (kept == 0) {
    text += '0';
  } else if (number.shift >= 0) {
    text.append(number.digits, number.digitCount);
    text.append(static_cast<std::size_t>(std::min(number.shift, kShiftLimit)), '0');
  } else {
    const int64_t fraction = std::min(-number.shift, kept + kShiftLimit);
    if (fraction <= kept) {
      const auto point = static_cast<std::size_t>(kept - fraction);
      text.append(number.digits, point);
      text += '.';
      text.append(number.digits + point, number.digitCount - point);
    } else {
      text += '.';
      text.append(static_cast<std::size_t>(fraction - kept), '0');
      text.append(number.digits, number.digitCount);
    }
  }
  if (number.exponentWritten) {
    // Beyond 4932 either way a written exponent has one result, whatever
    // its size.
    constexpr int64_t kBeyond = kExtendedMaxExponent10 + 1;
    const int64_t written = std::min(number.exponent, kBeyond);
    text += number.exponentNegative ? "e-" : "e";
    text += std::to_string(written);
  }
}

}  // namespace zp5
