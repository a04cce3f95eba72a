// zp5's messages as a user sees them, in one copy for every test and fuzzer
// that holds a run to them. They are restated here, not taken from src/, so
// that a changed text fails the tests.
#ifndef ZP5_TESTS_EXPECTED_MESSAGES_H
#define ZP5_TESTS_EXPECTED_MESSAGES_H

#include <string>
#include <string_view>

namespace zp5::messages {

/// On standard error, each followed by the host's line end.
inline constexpr std::string_view kCannotOpenOutput = "Cannot open output file.";
inline constexpr std::string_view kCannotWriteOutput = "Cannot write output file.";
inline constexpr std::string_view kCannotReadIni = "Cannot read zp5.ini.";
inline constexpr std::string_view kCheckParameters = "Check papametrs K and maxAmpl.";

/// The notice of a run that waits for the lock on its output `name`, as
/// the name is shown (control bytes as \xNN); the host's line end follows.
inline std::string WaitingForOutput(std::string_view shownName) {
  return "Waiting for another program to finish writing " + std::string(shownName) + ".";
}

/// The floating-point stop named `stop` ("Overflow", "Domain") on standard
/// error: its line with `lineEnd`, the host's line end, then a line that ends
/// in CR LF on every host.
inline std::string FloatingPointStop(std::string_view stop, std::string_view lineEnd) {
  return "Floating point error: " + std::string(stop) + "." + std::string(lineEnd) +
         "Abnormal program termination\r\n";
}

/// "Не могу открыть файл zp5.ini" (cannot open file zp5.ini) on standard
/// output, with no line end: in UTF-8, and in code page 866 where the
/// locale's character set is that.
inline constexpr std::string_view kCannotOpenIniUtf8 =
    "\xd0\x9d\xd0\xb5 \xd0\xbc\xd0\xbe\xd0\xb3\xd1\x83 \xd0\xbe\xd1\x82\xd0\xba\xd1\x80\xd1\x8b"
    "\xd1\x82\xd1\x8c \xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb zp5.ini";
inline constexpr std::string_view kCannotOpenIniCp866 =
    "\x8d\xa5 \xac\xae\xa3\xe3 \xae\xe2\xaa\xe0\xeb\xe2\xec \xe4\xa0\xa9\xab zp5.ini";

}  // namespace zp5::messages

#endif  // ZP5_TESTS_EXPECTED_MESSAGES_H
