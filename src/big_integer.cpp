// Exact unsigned integer arithmetic on 32-bit limbs, and the rounding of
// such an integer to a double.
#include "big_integer.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace zp5 {

namespace {

constexpr int kPowersOf10InLimb = 9;  // 10^9 < 2^32
constexpr uint32_t kPowersOf10[kPowersOf10InLimb + 1] = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};

constexpr int kDoubleFractionBits = 52;
constexpr int kDoubleExponentBias = 1023;
constexpr int kDoubleSubnormalUlpExponent = -1074;
constexpr int kDoubleInfinityBiased = 0x7ff;

}  // namespace

BigInteger::BigInteger(uint64_t value) {
  while (value != 0) {
    limbs_[size_++] = static_cast<uint32_t>(value);
    value >>= kLimbBits;
  }
}

void BigInteger::MultiplyBy(uint32_t factor) {
  uint64_t carry = 0;
  for (int i = 0; i < size_; ++i) {
    const uint64_t product = uint64_t{limbs_[i]} * factor + carry;
    limbs_[i] = static_cast<uint32_t>(product);
    carry = product >> kLimbBits;
  }
  if (carry != 0) {
    assert(size_ < kLimbs);
    limbs_[size_++] = static_cast<uint32_t>(carry);
  }
}

uint32_t BigInteger::DivideBy(uint32_t divisor) {
  assert(divisor != 0);
  uint64_t remainder = 0;
  for (int i = size_ - 1; i >= 0; --i) {
    const uint64_t dividend = (remainder << kLimbBits) | limbs_[i];
    limbs_[i] = static_cast<uint32_t>(dividend / divisor);
    remainder = dividend % divisor;
  }
  while (size_ > 0 && limbs_[size_ - 1] == 0) {
    --size_;
  }
  return static_cast<uint32_t>(remainder);
}

void BigInteger::MultiplyByPowerOf10(int n) {
  assert(n >= 0);
  for (; n >= kPowersOf10InLimb; n -= kPowersOf10InLimb) {
    MultiplyBy(kPowersOf10[kPowersOf10InLimb]);
  }
  if (n > 0) {
    // cppcheck-suppress arrayIndexOutOfBoundsCond ; n < kPowersOf10InLimb after the loop
    MultiplyBy(kPowersOf10[n]);
  }
}

void BigInteger::ShiftLeft(int n) {
  assert(n >= 0);
  if (size_ == 0 || n == 0) {
    return;
  }
  const int limbShift = n / kLimbBits;
  const int bitShift = n % kLimbBits;
  assert(BitLength() + n <= kBits);
  int newSize = size_ + limbShift;
  if (bitShift != 0) {
    uint32_t spill = limbs_[size_ - 1] >> (kLimbBits - bitShift);
    if (spill != 0) {
      limbs_[newSize++] = spill;
    }
    for (int i = size_ - 1; i > 0; --i) {
      limbs_[i + limbShift] = (limbs_[i] << bitShift) | (limbs_[i - 1] >> (kLimbBits - bitShift));
    }
    limbs_[limbShift] = limbs_[0] << bitShift;
  } else {
    for (int i = size_ - 1; i >= 0; --i) {
      limbs_[i + limbShift] = limbs_[i];
    }
  }
  std::fill(limbs_, limbs_ + limbShift, 0U);
  size_ = newSize;
}

Rest BigInteger::ShiftRight(int n) {
  assert(n >= 0);
  if (n == 0) {
    return Rest::kZero;
  }
  // The bit worth one half of 2^n, and whether anything lies below it.
  const int halfBit = n - 1;
  const int halfLimb = halfBit / kLimbBits;
  const bool half = halfLimb < size_ && ((limbs_[halfLimb] >> (halfBit % kLimbBits)) & 1U) != 0;
  bool below = halfLimb < size_ && (limbs_[halfLimb] & ((1U << (halfBit % kLimbBits)) - 1)) != 0;
  for (int i = 0; i < std::min(halfLimb, size_) && !below; ++i) {
    below = limbs_[i] != 0;
  }
  const Rest rest =
      half ? (below ? Rest::kAboveHalf : Rest::kHalf) : (below ? Rest::kBelowHalf : Rest::kZero);

  const int limbShift = n / kLimbBits;
  const int bitShift = n % kLimbBits;
  if (limbShift >= size_) {
    size_ = 0;
    return rest;
  }
  const int newSize = size_ - limbShift;
  for (int i = 0; i < newSize; ++i) {
    uint32_t limb = limbs_[i + limbShift] >> bitShift;
    if (bitShift != 0 && i + limbShift + 1 < size_) {
      limb |= limbs_[i + limbShift + 1] << (kLimbBits - bitShift);
    }
    limbs_[i] = limb;
  }
  size_ = newSize;
  while (size_ > 0 && limbs_[size_ - 1] == 0) {
    --size_;
  }
  return rest;
}

Rest BigInteger::DivideByPowerOf10(int n) {
  assert(n >= 0);
  // floor(floor(v / a) / b) = floor(v / (a * b)): the divisions go limb-sized
  // steps at a time, and the remainder of the last one is the most
  // significant part of the rest.
  bool lowerRest = false;  // a remainder of an earlier step was nonzero
  uint32_t remainder = 0;
  uint32_t divisor = 1;
  while (n > 0) {
    lowerRest = lowerRest || remainder != 0;
    const int step = std::min(n, kPowersOf10InLimb);
    divisor = kPowersOf10[step];
    remainder = DivideBy(divisor);
    n -= step;
  }
  if (divisor == 1) {
    return Rest::kZero;
  }
  // divisor is even, so 2 * remainder against divisor settles the half,
  // except when they are equal, where the lower steps decide.
  const uint64_t twice = uint64_t{2} * remainder;
  if (twice < divisor) {
    return remainder != 0 || lowerRest ? Rest::kBelowHalf : Rest::kZero;
  }
  if (twice > divisor) {
    return Rest::kAboveHalf;
  }
  return lowerRest ? Rest::kAboveHalf : Rest::kHalf;
}

int BigInteger::BitLength() const {
  if (size_ == 0) {
    return 0;
  }
  return size_ * kLimbBits - std::countl_zero(limbs_[size_ - 1]);
}

uint64_t BigInteger::ToUint64() const {
  assert(size_ <= 2);
  uint64_t value = 0;
  for (int i = size_ - 1; i >= 0; --i) {
    value = (value << kLimbBits) | limbs_[i];
  }
  return value;
}

double RoundToDouble(BigInteger value, int exponent2, bool sticky) {
  const int length = value.BitLength();
  if (length == 0) {
    assert(!sticky);
    return 0.0;
  }
  const int top = length - 1 + exponent2;  // the leading bit's power of two
  const int ulpExponent = std::max(top - kDoubleFractionBits, kDoubleSubnormalUlpExponent);
  const int drop = ulpExponent - exponent2;
  uint64_t kept = 0;
  if (drop <= 0) {
    assert(!sticky);
    kept = value.ToUint64() << -drop;  // exact: fewer than 53 bits
  } else {
    Rest rest = value.ShiftRight(drop);
    if (sticky) {
      assert(length >= 55);
      rest = rest == Rest::kZero ? Rest::kBelowHalf : rest == Rest::kHalf ? Rest::kAboveHalf : rest;
    }
    kept = value.ToUint64();
    if (rest == Rest::kAboveHalf || (rest == Rest::kHalf && (kept & 1) != 0)) {
      ++kept;
    }
  }

  constexpr uint64_t kHiddenBit = uint64_t{1} << kDoubleFractionBits;
  int biased = ulpExponent + kDoubleFractionBits + kDoubleExponentBias;
  if (kept == 2 * kHiddenBit) {  // rounded up to the next power of two
    kept = kHiddenBit;
    ++biased;
  }
  if (kept < kHiddenBit) {
    return std::bit_cast<double>(kept);  // a subnormal: its unit is 2^-1074
  }
  if (biased >= kDoubleInfinityBiased) {
    return std::bit_cast<double>(uint64_t{kDoubleInfinityBiased} << kDoubleFractionBits);
  }
  return std::bit_cast<double>((static_cast<uint64_t>(biased) << kDoubleFractionBits) |
                               (kept - kHiddenBit));
}

}  // namespace zp5
