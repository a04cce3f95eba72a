// How the fuzz targets report a broken property: the property's text on
// standard error, then an abort, which libFuzzer and the corpus replay
// both take as a failure that keeps the input.
#ifndef ZP5_FUZZ_INVARIANT_H
#define ZP5_FUZZ_INVARIANT_H

#include <cstdio>
#include <cstdlib>

namespace zp5::fuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

inline void Expect(bool holds, const char* what) {
  if (!holds) {
    Fail(what);
  }
}

}  // namespace zp5::fuzz

#endif  // ZP5_FUZZ_INVARIANT_H
