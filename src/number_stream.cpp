// The streaming scan of a number, one byte at a time, with quick runs over
// the long stretches of leading zeros and dropped digits.
#include "number_stream.h"

#include <algorithm>

namespace zp5 {

namespace {

// Counts saturate here: far beyond every limit that matters (an exponent of
// 4932 either way), far inside int64_t.
constexpr int64_t kSaturated = int64_t{1} << 40;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void PutByte(NumberStream& stream, char c);

void PutMantissaByte(NumberStream& stream, char c) {
  DecimalNumber& number = stream.number;
  if (c == '.' && !stream.pointSeen) {
    stream.pointSeen = true;
    if (number.anyDigit) {
      number.end = stream.offset + 1;  // "5." is a number, "." alone is none
    }
    return;
  }
  if (!IsDigit(c)) {
    // An exponent counts only after a digit of the mantissa.
    stream.state =
        number.anyDigit && (c == 'e' || c == 'E') ? NumberState::kExponentMark : NumberState::kDone;
    return;
  }
  number.anyDigit = true;
  number.end = stream.offset + 1;
  if (number.digitCount == 0 && c == '0') {
    if (stream.pointSeen && number.shift > -kSaturated) {
      --number.shift;  // leading zeros only move the point
    }
  } else if (number.digitCount < kSignificantDigits) {
    number.digits = number.digits * 10 + static_cast<uint64_t>(c - '0');
    ++number.digitCount;
    number.shift -= stream.pointSeen ? 1 : 0;
  } else {
    number.digitsDropped = true;
    if (!stream.pointSeen && number.shift < kSaturated) {
      ++number.shift;  // a dropped integer digit still counts for the point
    }
  }
}

void PutExponentDigit(NumberStream& stream, char c) {
  DecimalNumber& number = stream.number;
  stream.state = NumberState::kExponentDigits;
  number.exponent = std::min(kSaturated, number.exponent * 10 + (c - '0'));
  number.end = stream.offset + 1;
}

// The bytes after an explicit sign were no INF or NAN: they begin the
// mantissa. The last of them is the byte at `offset`.
void ReplayWord(NumberStream& stream) {
  stream.state = NumberState::kMantissa;
  const std::size_t size = stream.wordSize;
  const std::size_t first = stream.offset + 1 - size;
  stream.wordSize = 0;
  for (std::size_t i = 0; i < size; ++i) {
    stream.offset = first + i;
    PutByte(stream, stream.word[i]);
  }
}

void PutWordByte(NumberStream& stream, char c) {
  stream.word[stream.wordSize++] = c;
  if (stream.wordSize < sizeof stream.word) {
    return;
  }
  const std::string_view word(stream.word, sizeof stream.word);
  if (word == "INF" || word == "NAN") {
    stream.number.word = word == "INF" ? NumberWord::kInf : NumberWord::kNan;
    stream.number.end = stream.offset + 1;
    stream.state = NumberState::kDone;
    return;
  }
  ReplayWord(stream);
}

void PutByte(NumberStream& stream, char c) {
  switch (stream.state) {
    case NumberState::kSpace:
      if (IsSpace(c)) {
        return;
      }
      if (c == '+' || c == '-') {
        stream.number.negative = c == '-';
        stream.state = NumberState::kAfterSign;
        return;
      }
      stream.state = NumberState::kMantissa;
      PutMantissaByte(stream, c);
      return;
    case NumberState::kAfterSign:
      PutWordByte(stream, c);
      return;
    case NumberState::kMantissa:
      PutMantissaByte(stream, c);
      return;
    case NumberState::kExponentMark:
      if (c == '+' || c == '-') {
        stream.exponentNegative = c == '-';
        stream.state = NumberState::kExponentSign;
      } else if (IsDigit(c)) {
        PutExponentDigit(stream, c);
      } else {
        stream.state = NumberState::kDone;
      }
      return;
    case NumberState::kExponentSign:
    case NumberState::kExponentDigits:
      if (IsDigit(c)) {
        PutExponentDigit(stream, c);
      } else {
        stream.state = NumberState::kDone;
      }
      return;
    case NumberState::kDone:
      return;
  }
}

// The end of the run of bytes from `i` on that `belongs` accepts.
template <typename Belongs>
std::size_t RunEnd(std::string_view part, std::size_t i, Belongs belongs) {
  while (i < part.size() && belongs(part[i])) {
    ++i;
  }
  return i;
}

}  // namespace

void StartNumberStream(NumberStream& stream) { stream = NumberStream{}; }

void PutNumberStream(NumberStream& stream, std::string_view part) {
  DecimalNumber& number = stream.number;
  for (std::size_t i = 0; i < part.size() && stream.state != NumberState::kDone; ++i) {
    if (stream.state == NumberState::kMantissa && IsDigit(part[i]) &&
        number.digitCount == kSignificantDigits) {
      // The long runs: digits past the 18th are only counted, and after the
      // point not even that.
      const std::size_t run = RunEnd(part, i, IsDigit);
      if (!stream.pointSeen) {
        number.shift = std::min(kSaturated, number.shift + static_cast<int64_t>(run - i));
      }
      number.digitsDropped = true;
      number.end = stream.consumed + run;
      i = run;
    } else if (stream.state == NumberState::kMantissa && number.digitCount == 0 && part[i] == '0') {
      // Leading zeros: no digits, and before the point not even a shift.
      const std::size_t run = RunEnd(part, i, [](char c) { return c == '0'; });
      if (stream.pointSeen) {
        number.shift = std::max(-kSaturated, number.shift - static_cast<int64_t>(run - i));
      }
      number.anyDigit = true;
      number.end = stream.consumed + run;
      i = run;
    }
    if (i == part.size()) {
      break;
    }
    stream.offset = stream.consumed + i;
    PutByte(stream, part[i]);
  }
  stream.consumed += part.size();
}

DecimalNumber EndNumberStream(NumberStream& stream) {
  if (stream.state == NumberState::kAfterSign) {
    ReplayWord(stream);  // fewer than three bytes followed the sign
  }
  DecimalNumber number = stream.number;
  if (stream.exponentNegative) {
    number.exponent = -number.exponent;
  }
  return number;
}

}  // namespace zp5
