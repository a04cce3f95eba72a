// Unsigned 128-bit integers for the exact number arithmetic: 64x64->128-bit
// products, shifts, sums and the leading bit. Two backends: compilers with a
// builtin 128-bit type use it; every other compiler (MSVC among them), and
// every build with ZP5_PORTABLE, takes plain 32-bit limb arithmetic, which
// is always compiled so that the tests can hold it against the builtin type.
#ifndef ZP5_UINT128_H
#define ZP5_UINT128_H

#include <bit>
#include <cstdint>

#include "compiler.h"

// WebAssembly has the builtin type, but no instruction for its products and
// shifts: each becomes a call into the compiler's runtime, where the limbs
// are inlined.
#if defined(__SIZEOF_INT128__) && !defined(ZP5_PORTABLE) && !defined(__wasm__)
#define ZP5_BUILTIN_UINT128 1
#else
#define ZP5_BUILTIN_UINT128 0
#endif

namespace zp5 {

/// An unsigned 128-bit integer as two 64-bit halves.
struct Uint128 {
  uint64_t high = 0;
  uint64_t low = 0;

  constexpr Uint128() = default;
  constexpr Uint128(uint64_t highPart, uint64_t lowPart) : high(highPart), low(lowPart) {}
  constexpr explicit Uint128(uint64_t value) : low(value) {}

  friend constexpr bool operator==(Uint128 a, Uint128 b) = default;
};

/// The same operations on the halves alone, for every compiler.
namespace portable {

/// The product of two 64-bit numbers, from four 32x32->64-bit products.
constexpr Uint128 Multiply(uint64_t a, uint64_t b) {
  constexpr uint64_t kMask = 0xffff'ffff;
  const uint64_t aLow = a & kMask;
  const uint64_t aHigh = a >> 32;
  const uint64_t bLow = b & kMask;
  const uint64_t bHigh = b >> 32;
  const uint64_t lowLow = aLow * bLow;
  const uint64_t lowHigh = aLow * bHigh;
  const uint64_t highLow = aHigh * bLow;
  const uint64_t highHigh = aHigh * bHigh;
  // The middle column: three 32-bit parts, whose sum fits in 64 bits.
  const uint64_t middle = (lowLow >> 32) + (lowHigh & kMask) + (highLow & kMask);
  return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
          (middle << 32) | (lowLow & kMask)};
}

constexpr Uint128 Add(Uint128 a, Uint128 b) {
  const uint64_t low = a.low + b.low;
  return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

constexpr Uint128 Subtract(Uint128 a, Uint128 b) {
  return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

/// x << n, for 0 <= n < 128.
constexpr Uint128 ShiftLeft(Uint128 x, int n) {
  if (n == 0) {
    return x;
  }
  if (n >= 64) {
    return {x.low << (n - 64), 0};
  }
  return {(x.high << n) | (x.low >> (64 - n)), x.low << n};
}

/// x >> n, for 0 <= n < 128.
constexpr Uint128 ShiftRight(Uint128 x, int n) {
  if (n == 0) {
    return x;
  }
  if (n >= 64) {
    return {0, x.high >> (n - 64)};
  }
  return {x.high >> n, (x.low >> n) | (x.high << (64 - n))};
}

constexpr bool Less(Uint128 a, Uint128 b) {
  return a.high < b.high || (a.high == b.high && a.low < b.low);
}

}  // namespace portable

#if ZP5_BUILTIN_UINT128
// The builtin backend: each operation on the compiler's own type.
namespace builtin {

ZP5_EXTENSION typedef unsigned __int128 Type;

ZP5_ALWAYS_INLINE constexpr Type From(Uint128 x) { return (Type{x.high} << 64) | x.low; }

ZP5_ALWAYS_INLINE constexpr Uint128 To(Type x) {
  return {static_cast<uint64_t>(x >> 64), static_cast<uint64_t>(x)};
}

}  // namespace builtin

ZP5_ALWAYS_INLINE constexpr Uint128 Multiply64(uint64_t a, uint64_t b) {
  return builtin::To(builtin::Type{a} * b);
}

ZP5_ALWAYS_INLINE constexpr Uint128 operator+(Uint128 a, Uint128 b) {
  return builtin::To(builtin::From(a) + builtin::From(b));
}

ZP5_ALWAYS_INLINE constexpr Uint128 operator-(Uint128 a, Uint128 b) {
  return builtin::To(builtin::From(a) - builtin::From(b));
}

/// x << n, for 0 <= n < 128.
ZP5_ALWAYS_INLINE constexpr Uint128 operator<<(Uint128 x, int n) {
  return builtin::To(builtin::From(x) << n);
}

/// x >> n, for 0 <= n < 128.
ZP5_ALWAYS_INLINE constexpr Uint128 operator>>(Uint128 x, int n) {
  return builtin::To(builtin::From(x) >> n);
}

ZP5_ALWAYS_INLINE constexpr bool operator<(Uint128 a, Uint128 b) {
  return builtin::From(a) < builtin::From(b);
}
#else
// The portable backend: each operation on the halves.
ZP5_ALWAYS_INLINE constexpr Uint128 Multiply64(uint64_t a, uint64_t b) {
  return portable::Multiply(a, b);
}

ZP5_ALWAYS_INLINE constexpr Uint128 operator+(Uint128 a, Uint128 b) { return portable::Add(a, b); }

ZP5_ALWAYS_INLINE constexpr Uint128 operator-(Uint128 a, Uint128 b) {
  return portable::Subtract(a, b);
}

/// x << n, for 0 <= n < 128.
ZP5_ALWAYS_INLINE constexpr Uint128 operator<<(Uint128 x, int n) {
  return portable::ShiftLeft(x, n);
}

/// x >> n, for 0 <= n < 128.
ZP5_ALWAYS_INLINE constexpr Uint128 operator>>(Uint128 x, int n) {
  return portable::ShiftRight(x, n);
}

ZP5_ALWAYS_INLINE constexpr bool operator<(Uint128 a, Uint128 b) { return portable::Less(a, b); }
#endif

// The same on both backends.

ZP5_ALWAYS_INLINE constexpr Uint128 operator&(Uint128 a, Uint128 b) {
  return {a.high & b.high, a.low & b.low};
}

ZP5_ALWAYS_INLINE constexpr Uint128 operator|(Uint128 a, Uint128 b) {
  return {a.high | b.high, a.low | b.low};
}

ZP5_ALWAYS_INLINE constexpr bool operator>(Uint128 a, Uint128 b) { return b < a; }

/// The number of leading zero bits of a nonzero 64-bit x: one instruction
/// where the processor has one.
ZP5_ALWAYS_INLINE constexpr int CountLeadingZeros64(uint64_t x) { return std::countl_zero(x); }

/// The position of the highest set bit of a nonzero x: 0 for 1, 127 for 2^127.
ZP5_ALWAYS_INLINE constexpr int LeadingBit(Uint128 x) {
  return x.high != 0 ? 127 - CountLeadingZeros64(x.high) : 63 - CountLeadingZeros64(x.low);
}

}  // namespace zp5

#endif  // ZP5_UINT128_H
