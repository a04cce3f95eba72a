// The lines a configuration holds, as DOS text mode reads them: a model for
// the tests and the fuzzers to hold the reader against.
#ifndef ZP5_TESTS_DOS_LINES_H
#define ZP5_TESTS_DOS_LINES_H

#include <string>
#include <string_view>
#include <vector>

namespace zp5 {

/// `bytes` cut at the first Ctrl-Z, every CR dropped, each line up to and
/// including its LF (a last line may lack it).
/// "a\r\nb\x1a c" -> {"a\n", "b"}.
inline std::vector<std::string> GetDosLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines(1);
  for (const char c : bytes) {
    if (c == '\r') {
      continue;
    }
    lines.back() += c;
    if (c == '\n') {
      lines.emplace_back();
    }
  }
  if (lines.back().empty()) {
    lines.pop_back();
  }
  return lines;
}

}  // namespace zp5

#endif  // ZP5_TESTS_DOS_LINES_H
