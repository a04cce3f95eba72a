// The IEEE double format as the number conversions take it apart and put it
// together, and the one rounding rule they share: to nearest, ties to even.
#ifndef ZP5_DOUBLE_FORMAT_H
#define ZP5_DOUBLE_FORMAT_H

#include <array>
#include <bit>
#include <cstdint>

#include "compiler.h"
#include "uint128.h"

namespace zp5 {

/// std::bit_cast where the C++ library has it; the compiler's builtin (GCC
/// 11 and later, clang) behind it where it has not (the libc++ of
/// emscripten 3.1).
template <typename To, typename From>
ZP5_ALWAYS_INLINE constexpr To BitCast(const From& from) {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  return __builtin_bit_cast(To, from);
#endif
}

inline constexpr int kDoubleFractionBits = 52;  // stored bits, below the hidden one
inline constexpr int kDoubleSignificandBits = kDoubleFractionBits + 1;
inline constexpr int kDoubleExponentBias = 1023;
inline constexpr int32_t kDoubleBiasedExponentMask = 0x7ff;  // all ones: inf or NaN
inline constexpr int kDoubleMinExponent = -1022;  // of the leading bit of a normal double
inline constexpr int kDoubleSubnormalUlpExponent = 1 - kDoubleExponentBias - kDoubleFractionBits;
inline constexpr uint64_t kDoubleHiddenBit = uint64_t{1} << kDoubleFractionBits;
inline constexpr uint64_t kDoubleSignBit = uint64_t{1} << 63;

// Decimal powers beyond which every value is too large for a double (above
// 308) or too small for its smallest subnormal (below -324).
inline constexpr int kDoubleMaxExponent10 = 308;
inline constexpr int kDoubleMinExponent10 = -324;

/// The largest power of ten n for which 10^n = 5^n * 2^n has its factor 5^n
/// below 2^52, and so is exact in a double's significand.
inline constexpr int kExactPowerOf10 = 22;

/// 5^0 to 5^22: the odd part of each exactly representable power of ten.
inline constexpr auto kPowersOf5 = [] {
  std::array<uint64_t, kExactPowerOf10 + 1> powers{};
  uint64_t p = 1;
  for (uint64_t& power : powers) {
    power = p;
    p *= 5;
  }
  return powers;
}();

/// A finite double as (-1)^negative * significand * 2^exponent, exactly: a
/// normal double has bit 52 of the significand set; a subnormal or a zero has
/// the exponent -1074.
struct DoubleParts {
  bool negative = false;
  uint64_t significand = 0;
  int32_t exponent = 0;
};

ZP5_ALWAYS_INLINE constexpr DoubleParts GetDoubleParts(double x) {
  const auto bits = BitCast<uint64_t>(x);
  const auto biased =
      static_cast<int32_t>((bits >> kDoubleFractionBits) & kDoubleBiasedExponentMask);
  DoubleParts parts{(bits & kDoubleSignBit) != 0, bits & (kDoubleHiddenBit - 1),
                    kDoubleSubnormalUlpExponent};
  if (biased != 0) {
    parts.significand |= kDoubleHiddenBit;
    parts.exponent = biased - kDoubleExponentBias - kDoubleFractionBits;
  }
  return parts;
}

/// x >> drop, rounded to nearest, ties to even, for 0 < drop < the width of
/// x (uint64_t or Uint128). The result may carry into the next bit up.
/// (0b1011, 2) -> 0b11; (0b1010, 2) -> 0b10, a tie to even.
template <typename T>
ZP5_ALWAYS_INLINE constexpr T ShiftRightRoundedToEven(T x, int drop) {
  const T kept = x >> drop;
  const T rest = x - (kept << drop);
  const T half = T{1} << (drop - 1);
  const bool up = rest > half || (rest == half && (kept & T{1}) == T{1});
  return up ? kept + T{1} : kept;
}

/// (-1)^negative * kept * 2^ulpExponent as a double, from its bits. kept is
/// at most 2^53, and below 2^52 only for a subnormal or zero, whose unit is
/// 2^-1074; a rounding carry to 2^53 moves the exponent, and an exponent
/// beyond the range gives an infinity.
ZP5_ALWAYS_INLINE constexpr double MakeDouble(bool negative, uint64_t kept, int32_t ulpExponent) {
  uint64_t bits = kept;  // a subnormal or zero: the fraction alone
  if (kept >= kDoubleHiddenBit) {
    if (kept == 2 * kDoubleHiddenBit) {
      kept = kDoubleHiddenBit;
      ++ulpExponent;
    }
    const int32_t biased = ulpExponent + kDoubleFractionBits + kDoubleExponentBias;
    bits = biased >= kDoubleBiasedExponentMask
               ? uint64_t{kDoubleBiasedExponentMask} << kDoubleFractionBits
               : (static_cast<uint64_t>(biased) << kDoubleFractionBits) | (kept - kDoubleHiddenBit);
  }
  return BitCast<double>(bits | (negative ? kDoubleSignBit : 0));
}

}  // namespace zp5

#endif  // ZP5_DOUBLE_FORMAT_H
