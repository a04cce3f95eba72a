// The one scanner of number texts: a number line's value read as it
// arrives, in parts of any size and in constant memory, into a
// DecimalNumber that holds only what decides the number.
#ifndef ZP5_NUMBER_STREAM_H
#define ZP5_NUMBER_STREAM_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decimal_number.h"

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
  char word[3] = {};  ///< the bytes after an explicit sign, while kAfterSign
  std::size_t wordSize = 0;
  bool pointSeen = false;
  bool exponentNegative = false;
  std::size_t consumed = 0;  ///< the bytes of the earlier parts
  std::size_t offset = 0;    ///< the offset of the byte being read
  DecimalNumber number;      ///< so far; the exponent without its sign
};

/// Starts a new number.
void StartNumberStream(NumberStream& stream);

/// Takes the next bytes of the text.
void PutNumberStream(NumberStream& stream, std::string_view part);

/// Ends the text and gives what it says; the parts may have been of any
/// size, the result is that of the whole text.
/// Syntax: white space, an optional sign, then a decimal mantissa (digits
/// with at most one point anywhere among them) with an optional exponent
/// (e or E, optional sign, digits); or, only right after an explicit sign,
/// the upper-case word INF or NAN. Reading stops at the first byte that does
/// not fit.
DecimalNumber EndNumberStream(NumberStream& stream);

}  // namespace zp5

#endif  // ZP5_NUMBER_STREAM_H
