// Asking the processor for AVX2 (with BMI1 and BMI2), on the compilers that can.
#include "cpu_features.h"

#ifdef ZP5_HAVE_AVX2
#include <cpuid.h>
#endif

namespace zp5 {

#ifdef ZP5_HAVE_AVX2

namespace {

constexpr unsigned kOsXsaveBit = 1U << 27;  // leaf 1, ecx: the system uses XSAVE
constexpr unsigned kAvxBit = 1U << 28;      // leaf 1, ecx
constexpr unsigned kBmi1Bit = 1U << 3;      // leaf 7, ebx
constexpr unsigned kAvx2Bit = 1U << 5;      // leaf 7, ebx
constexpr unsigned kBmi2Bit = 1U << 8;      // leaf 7, ebx
constexpr unsigned kAvx2Path = kAvx2Bit | kBmi1Bit | kBmi2Bit;
constexpr unsigned kSseAndAvxState = 6;  // XCR0: the system saves xmm and ymm registers

struct CpuidRegisters {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
};

CpuidRegisters GetCpuid(unsigned leaf) {
  CpuidRegisters r;
  __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

unsigned GetXcr0() {
  unsigned low = 0;
  unsigned high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));  // no intrinsic without -mxsave
  return low;
}

unsigned GetMaxLeaf() {
  return static_cast<unsigned>(__get_cpuid_max(0, nullptr));  // an int in clang
}

}  // namespace

bool HasAvx2() {
  static const bool has = [] {
    if (GetMaxLeaf() < 7) {
      return false;
    }
    const CpuidRegisters leaf1 = GetCpuid(1);
    if ((leaf1.ecx & kOsXsaveBit) == 0 || (leaf1.ecx & kAvxBit) == 0 ||
        (GetXcr0() & kSseAndAvxState) != kSseAndAvxState) {
      return false;
    }
    return (GetCpuid(7).ebx & kAvx2Path) == kAvx2Path;
  }();
  return has;
}

#endif

}  // namespace zp5
