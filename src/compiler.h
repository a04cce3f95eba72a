// Compiler extensions, each behind a macro with a plain fallback, so that
// every compiler builds the sources.
#ifndef ZP5_COMPILER_H
#define ZP5_COMPILER_H

// Forces a small function inline where the compiler knows how; a plain
// inline function elsewhere.
#if defined(__GNUC__) || defined(__clang__)
#define ZP5_ALWAYS_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define ZP5_ALWAYS_INLINE __forceinline
#else
#define ZP5_ALWAYS_INLINE inline
#endif

// Compiles one function for AVX2 (GCC and Clang, the compilers that get an
// AVX2 path at all).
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

#endif  // ZP5_COMPILER_H
