// Compiler and library extensions, each behind a macro with a plain
// fallback, so that every compiler and C++ library builds the sources.
#ifndef ZP5_COMPILER_H
#define ZP5_COMPILER_H

#include <version>

// Forces a small function inline where the compiler knows how; a plain
// inline function elsewhere.
#if defined(__GNUC__) || defined(__clang__)
#define ZP5_ALWAYS_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define ZP5_ALWAYS_INLINE __forceinline
#else
#define ZP5_ALWAYS_INLINE inline
#endif

// Keeps a function out of line, so that no work of its body moves past
// what its caller does around the call.
#if defined(__GNUC__) || defined(__clang__)
#define ZP5_NOINLINE [[gnu::noinline]]
#elif defined(_MSC_VER)
#define ZP5_NOINLINE __declspec(noinline)
#else
#define ZP5_NOINLINE
#endif

// Compiles one function for AVX2 and the bit instructions of BMI1 and BMI2,
// which every processor with AVX2 has (GCC and Clang, the compilers that get
// an AVX2 path at all).
#if defined(__GNUC__) || defined(__clang__)
#define ZP5_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2")))
#else
#define ZP5_TARGET_AVX2
#endif

// Marks a use of a compiler extension, so that -Wpedantic accepts it; empty
// where there is no such marker.
#if defined(__GNUC__) || defined(__clang__)
#define ZP5_EXTENSION __extension__
#else
#define ZP5_EXTENSION
#endif

// 1 where the C++ library has the floating-point std::from_chars and
// std::to_chars (libstdc++ 11 and later, and MSVC's); 0 where it has not
// (the libc++ of emscripten 3.1), or where ZP5_NO_FP_CHARCONV forces the C
// library's conversions in their place, so that native builds test them.
#if defined(__cpp_lib_to_chars) && !defined(ZP5_NO_FP_CHARCONV)
#define ZP5_FP_CHARCONV 1
#else
#define ZP5_FP_CHARCONV 0
#endif

namespace zp5 {

/// While it lives, double arithmetic rounds each result to the 53 bits of a
/// double, as SSE2 and every other host do, also on the x87 unit (32-bit x86
/// without SSE2 math), whose registers otherwise keep 64-bit significands:
/// there it sets the unit's precision control, and puts it back at the end.
/// Elsewhere it does nothing. Arithmetic that is exact by construction, as
/// the table's, needs none; the plot's layout, which divides and compares
/// doubles, uses it so that its text is the same on every host.
class DoubleRounding {
 public:
#if defined(__i386__) && !defined(__SSE2_MATH__) && (defined(__GNUC__) || defined(__clang__))
  DoubleRounding() {
    __asm__ volatile("fnstcw %0" : "=m"(saved_) : : "memory");
    // Bits 8 and 9 hold the precision: 10 is 53 bits.
    const auto doubles = static_cast<unsigned short>((saved_ & ~0x300U) | 0x200U);
    __asm__ volatile("fldcw %0" : : "m"(doubles) : "memory");
  }
  ~DoubleRounding() { __asm__ volatile("fldcw %0" : : "m"(saved_) : "memory"); }
  DoubleRounding(const DoubleRounding&) = delete;
  DoubleRounding& operator=(const DoubleRounding&) = delete;

 private:
  unsigned short saved_ = 0;
#else
  DoubleRounding() = default;
#endif
};

}  // namespace zp5

#endif  // ZP5_COMPILER_H
