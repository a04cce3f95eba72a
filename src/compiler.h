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

// Compiles one function for AVX2 (GCC and Clang); MSVC accepts AVX2
// intrinsics in any function, so it needs no marker.
#if defined(__GNUC__) || defined(__clang__)
#define ZP5_TARGET_AVX2 __attribute__((target("avx2")))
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

#endif  // ZP5_COMPILER_H
