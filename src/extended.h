// Arithmetic with a 64-bit significand, as an 80-bit extended floating-point
// unit rounds it, emulated exactly with integers so that every host gives
// the same bits (long double is 64-bit on x86, 113-bit on aarch64 and plain
// double with some compilers).
#ifndef ZP5_EXTENDED_H
#define ZP5_EXTENDED_H

#include <cstdint>

namespace zp5 {

/// (-1)^negative * significand * 2^exponent. A nonzero value has bit 63 of
/// its significand set; zero has a significand of 0 and keeps its sign.
/// The exponent range is far wider than any sum of two doubles needs.
struct Extended {
  bool negative = false;
  uint64_t significand = 0;
  int32_t exponent = 0;
};

/// The finite double `x`, exactly.
Extended ToExtended(double x);

/// The step between entries: ((max - min) rounded to 64 bits) / 256, stored
/// as a double. Both ends finite.
/// GetIncrement(100, 0) -> 0.390625.
double GetIncrement(double maxZP5, double minZP5);

/// The exact value of entry `Adr`: Adr * Increment (exact in 64 bits) plus
/// minZP5, rounded to 64 bits, then stored as a double. Finite arguments,
/// 0 <= Adr <= 255.
/// GetFloatZP5(2, 0.390625, 0) -> 0.78125.
double GetFloatZP5(int16_t Adr, double Increment, double minZP5);

/// The same, with the step and the lower end already taken apart by
/// ToExtended: a table's loop does that once for its 256 rows.
double GetFloatZP5(int16_t Adr, const Extended& step, const Extended& minimum);

}  // namespace zp5

#endif  // ZP5_EXTENDED_H
