// Unsigned integers of up to 1344 bits, enough for every double scaled by
// any power of ten the number conversions meet: the few exact operations
// those conversions need, so that no library conversion is involved.
#ifndef ZP5_BIG_INTEGER_H
#define ZP5_BIG_INTEGER_H

#include <cstdint>

namespace zp5 {

/// How the part dropped by a division compares with half the divisor.
enum class Rest : uint8_t { kZero, kBelowHalf, kHalf, kAboveHalf };

/// An unsigned integer below 2^kBits. Every operation asserts that its
/// result fits.
class BigInteger {
 public:
  static constexpr int kBits = 1344;

  explicit BigInteger(uint64_t value);

  /// *this *= 10^n, for n >= 0.
  void MultiplyByPowerOf10(int n);

  /// *this *= 2^n, for n >= 0.
  void ShiftLeft(int n);

  /// *this = floor(*this / 2^n), for n >= 0; returns how the dropped bits
  /// compare with 2^n / 2. 0b1011 >> 2 -> 0b10, kAboveHalf.
  Rest ShiftRight(int n);

  /// *this = floor(*this / 10^n), for n >= 0; returns how the remainder
  /// compares with 10^n / 2. 1250 / 10^2 -> 12, kHalf.
  Rest DivideByPowerOf10(int n);

  /// The number of significant bits: 0 for zero, 1 for one.
  int BitLength() const;

  /// The value, which must be below 2^64.
  uint64_t ToUint64() const;

 private:
  static constexpr int kLimbBits = 32;
  static constexpr int kLimbs = kBits / kLimbBits;

  void MultiplyBy(uint32_t factor);
  uint32_t DivideBy(uint32_t divisor);  // returns the remainder

  uint32_t limbs_[kLimbs] = {};  ///< least significant first; limbs_[size_ - 1] != 0
  int size_ = 0;                 ///< limbs in use; 0 for zero
};

/// value * 2^exponent2, plus a part below value's last bit that is nonzero
/// when `sticky` is set, rounded to the nearest double, ties to even,
/// subnormals included; +inf beyond the range. `sticky` may only be set
/// when value has at least 55 bits, so that it lies below the rounding bit.
/// (3, -1) -> 1.5; (2^53 + 1, 0) -> 2^53, a tie to even.
double RoundToDouble(BigInteger value, int exponent2, bool sticky);

}  // namespace zp5

#endif  // ZP5_BIG_INTEGER_H
