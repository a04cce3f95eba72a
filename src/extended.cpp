// Exact emulation of the extended unit's two roundings: to 64 significant
// bits after each operation, then to double on the store.
#include "extended.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <utility>

#include "compiler.h"
#include "double_format.h"
#include "uint128.h"

namespace zp5 {

namespace {

constexpr int kExtendedSignificandBits = 64;
constexpr int kTableDivisorBits = 8;  // the step is the range divided by 256

// The nonzero value sum * 2^exponent rounded to 64 significant bits.
Extended Normalize(bool negative, Uint128 sum, int32_t exponent) {
  assert(sum != Uint128{0});
  const int top = LeadingBit(sum);
  Extended result{negative, 0, exponent};
  if (top < kExtendedSignificandBits) {
    result.significand = sum.low << (63 - top);
    result.exponent -= 63 - top;
    return result;
  }
  const int drop = top - 63;
  Uint128 rounded = ShiftRightRoundedToEven(sum, drop);
  int32_t carry = 0;
  if (rounded.high != 0) {  // rounded up to 2^64
    rounded = rounded >> 1;
    carry = 1;
  }
  result.significand = rounded.low;
  result.exponent += drop + carry;
  return result;
}

bool MagnitudeBelow(const Extended& a, const Extended& b) {
  return a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand);
}

// The body of ToExtended, and the sum and the store, inline so that the
// row loop's GetFloatZP5 runs without calls.
ZP5_ALWAYS_INLINE Extended ToExtendedInline(double x) {
  assert(std::isfinite(x));
  const DoubleParts parts = GetDoubleParts(x);
  Extended result;
  result.negative = parts.negative;
  if (parts.significand == 0) {
    return result;
  }
  const int shift = CountLeadingZeros64(parts.significand);
  result.significand = parts.significand << shift;
  result.exponent = parts.exponent - shift;
  return result;
}

// a + b rounded to 64 significant bits, to nearest, ties to even. An exact
// zero sum is +0, except that (-0) + (-0) is -0.
ZP5_ALWAYS_INLINE Extended AddExtended(Extended a, Extended b) {
  if (a.significand == 0 || b.significand == 0) {
    if (a.significand == 0 && b.significand == 0) {
      return Extended{a.negative && b.negative, 0, 0};
    }
    return a.significand == 0 ? b : a;
  }
  if (MagnitudeBelow(a, b)) {
    std::swap(a, b);
  }
  // a's significand goes to bits 126..63, leaving bit 127 for a carry; b is
  // aligned below it, and bits shifted out beyond bit 0 are kept as a sticky
  // bit, which lies far below every rounding position.
  const Uint128 high = Uint128{a.significand} << 63;
  const auto distance = static_cast<int64_t>(a.exponent) - b.exponent;
  Uint128 low = Uint128{b.significand} << 63;
  if (distance >= 127) {
    low = Uint128{1};
  } else if (distance > 0) {
    const auto n = static_cast<int>(distance);
    const bool lost = (low & ((Uint128{1} << n) - Uint128{1})) != Uint128{0};
    low = (low >> n) | Uint128{lost ? 1U : 0U};
  }
  const Uint128 sum = a.negative == b.negative ? high + low : high - low;
  if (sum == Uint128{0}) {
    return Extended{};  // exact cancellation gives +0
  }
  return Normalize(a.negative, sum, a.exponent - 63);
}

// `x` rounded to the nearest double, ties to even, subnormals included, as a
// store from the extended unit rounds it; +-inf when it exceeds the range.
ZP5_ALWAYS_INLINE double ToDouble(Extended x) {
  if (x.significand == 0) {
    return x.negative ? -0.0 : 0.0;
  }
  const int32_t top = x.exponent + 63;  // the leading bit's power of two
  const int32_t ulpExponent =
      top >= kDoubleMinExponent ? top - kDoubleFractionBits : kDoubleSubnormalUlpExponent;
  const int32_t drop = ulpExponent - x.exponent;  // 11 for a normal result
  if (drop == kExtendedSignificandBits - kDoubleSignificandBits) {
    // A normal result, rounded within 64 bits.
    return MakeDouble(x.negative, ShiftRightRoundedToEven(x.significand, drop), ulpExponent);
  }
  uint64_t kept = x.significand;
  if (drop > kExtendedSignificandBits) {
    kept = 0;  // below half the smallest subnormal
  } else if (drop == kExtendedSignificandBits) {
    // Only the rounding bit is left: above one half rounds up to the
    // smallest subnormal, and one half itself is a tie to even, zero.
    kept = x.significand > (uint64_t{1} << 63) ? 1 : 0;
  } else if (drop > 0) {
    kept = ShiftRightRoundedToEven(kept, drop);
  }
  return MakeDouble(x.negative, kept, ulpExponent);
}

}  // namespace

Extended ToExtended(double x) { return ToExtendedInline(x); }

double GetIncrement(double maxZP5, double minZP5) {
  Extended negativeMin = ToExtended(minZP5);
  negativeMin.negative = !negativeMin.negative;
  Extended difference = AddExtended(ToExtended(maxZP5), negativeMin);
  difference.exponent -= kTableDivisorBits;  // exact: only the exponent moves
  return ToDouble(difference);
}

double GetFloatZP5(int16_t Adr, double Increment, double minZP5) {
  return GetFloatZP5(Adr, ToExtendedInline(Increment), ToExtendedInline(minZP5));
}

double GetFloatZP5(int16_t Adr, const Extended& step, const Extended& minimum) {
  assert(Adr >= 0 && Adr <= 255);
  Extended product{step.negative, 0, 0};  // 0 * step keeps the step's sign
  if (Adr != 0 && step.significand != 0) {
    // 8 bits times the step's 53 fit in 64: the product is exact. The
    // significand holds the 53 bits at its top, so the low 11 are zero.
    constexpr int kUnusedBits = kExtendedSignificandBits - kDoubleSignificandBits;
    const uint64_t exact = (step.significand >> kUnusedBits) * static_cast<uint64_t>(Adr);
    const int shift = CountLeadingZeros64(exact);
    product.significand = exact << shift;
    product.exponent = step.exponent + kUnusedBits - shift;
  }
  return ToDouble(AddExtended(product, minimum));
}

}  // namespace zp5
