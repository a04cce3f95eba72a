// The processor paths this build may take: which vector instructions the
// compiler targets, which it may choose at run time, and how to ask the
// processor. Only compilers whose own macros say so get them; every other
// build (and every build with ZP5_PORTABLE) takes the scalar paths.
#ifndef ZP5_CPU_FEATURES_H
#define ZP5_CPU_FEATURES_H

#include "compiler.h"

// SSE2: part of every x86-64 processor, and of 32-bit builds that target it.
#if !defined(ZP5_PORTABLE) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define ZP5_HAVE_SSE2 1
#endif

// AVX2, chosen at run time on x86-64 where GCC and Clang compile single
// functions for it through the target attribute and ask the processor
// through <cpuid.h>. Other compilers (MSVC among them) take SSE2 or scalar.
#if !defined(ZP5_PORTABLE) && defined(__x86_64__) && defined(__GNUC__)
#define ZP5_HAVE_AVX2 1
#endif

// WebAssembly SIMD, chosen at build time: a module cannot ask its host for
// it, and every current browser and Node run it (the web preset compiles
// with -msimd128). Builds without it take the scalar paths.
#if !defined(ZP5_PORTABLE) && defined(__wasm_simd128__)
#define ZP5_HAVE_WASM_SIMD 1
#endif

namespace zp5 {

#ifdef ZP5_HAVE_AVX2
/// True when the processor has AVX2, BMI1 and BMI2 and the system saves the
/// AVX registers; asked once, on the first call.
bool HasAvx2();
#else
constexpr bool HasAvx2() { return false; }
#endif

}  // namespace zp5

#endif  // ZP5_CPU_FEATURES_H
