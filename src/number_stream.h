// A number line's value read as it arrives, in parts of any size: only what
// decides the number is kept (the sign, the first 18 significant digits,
// the point's position and the exponent), as a short text that
// GetNumberValue reads to the very value it reads from the whole text.
#ifndef ZP5_NUMBER_STREAM_H
#define ZP5_NUMBER_STREAM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "number_parse.h"

namespace zp5 {

/// Where the scan of a number stands.
enum class NumberState : uint8_t {
  kSpace,           ///< white space before the number
  kAfterSign,       ///< an explicit sign, then up to 3 bytes that may be INF or NAN
  kMantissa,        ///< digits with at most one point
  kExponentMark,    ///< after e or E: a sign or a digit may follow
  kExponentSign,    ///< after the exponent's sign: a digit must follow
  kExponentDigits,  ///< the exponent's digits
  kDone,            ///< the number has ended; the rest is ignored
};

struct NumberStream {
  NumberState state = NumberState::kSpace;
  bool negative = false;
  char word[3] = {};  ///< the bytes after an explicit sign, while kAfterSign
  std::size_t wordSize = 0;
  bool special = false;  ///< "+INF", "-NAN" and the like: `word` holds the word
  bool anyDigit = false;
  bool pointSeen = false;
  char digits[kSignificantDigits] = {};  ///< the significant digits kept
  std::size_t digitCount = 0;
  int64_t shift = 0;  ///< the value is digits * 10^(shift + exponent)
  bool exponentNegative = false;
  bool exponentWritten = false;  ///< digits followed e or E
  int64_t exponent = 0;          ///< as written, saturated
};

/// Starts a new number.
void StartNumberStream(NumberStream& number);

/// Takes the next bytes of the text.
void PutNumberStream(NumberStream& number, std::string_view part);

/// Ends the text and writes into `text` a short text (at most about 10,050
/// bytes, whatever the input) that GetNumberValue reads to the same result
/// as the whole text: "  -0012.50e3\n" -> "-12.50e3"; "+INF..." -> "+INF";
/// a thousand digits -> their first 18 and 10,000 zeros at most.
void GetNumberStreamText(NumberStream& number, std::string& text);

}  // namespace zp5

#endif  // ZP5_NUMBER_STREAM_H
