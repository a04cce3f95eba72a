// The console: zp5's fixed messages, the character set the Russian one is
// written in, and the writes to standard output and standard error.
#ifndef ZP5_CONSOLE_H
#define ZP5_CONSOLE_H

#include <string_view>

#include "host.h"

namespace zp5 {

/// The driver's messages, each written with the host's line end after it
/// (PutStderrLine).
inline constexpr std::string_view kCannotOpenOutput = "Cannot open output file.";
inline constexpr std::string_view kCannotWriteOutput = "Cannot write output file.";
inline constexpr std::string_view kCannotReadIni = "Cannot read zp5.ini.";
inline constexpr std::string_view kCheckParameters = "Check papametrs K and maxAmpl.";

/// Before the output's name, while another program holds the output locked;
/// PutWaitingForOutput writes the whole line.
inline constexpr std::string_view kWaitingForOutput =
    "Waiting for another program to finish writing ";

/// "Не могу открыть файл " (cannot open file), before the configuration's
/// name, in UTF-8; PutCannotOpenMessage writes it in code page 866 where
/// the console asks for that.
inline constexpr std::string_view kCannotOpenUtf8 =
    "\xd0\x9d\xd0\xb5 \xd0\xbc\xd0\xbe\xd0\xb3\xd1\x83 \xd0\xbe\xd1\x82\xd0\xba\xd1\x80\xd1\x8b"
    "\xd1\x82\xd1\x8c \xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb ";

/// The floating-point stop message's start, before the stop's name.
inline constexpr std::string_view kFloatingPointError = "Floating point error: ";
/// The words the floating-point stop message names.
inline constexpr std::string_view kOverflowStop = "Overflow";
inline constexpr std::string_view kDomainStop = "Domain";

/// Writes to standard output or standard error as the bytes stand, each
/// text in one write, so that a message is never torn apart by another
/// process's output. A console that cannot be written to changes nothing
/// else: there is no place left to report it on, and the status still tells.
void PutStdout(Host& host, std::string_view text);
void PutStderr(Host& host, std::string_view text);
/// Standard error, with the host's line end after the text, in one write.
void PutStderrLine(Host& host, std::string_view text);

/// Prints "Не могу открыть файл <fileName>" in the console's character set
/// (code page 866 or UTF-8) on standard output, without a line break, in one
/// write: the message for a configuration that cannot be opened.
void PutCannotOpenMessage(Host& host, std::string_view fileName);

/// Prints "Waiting for another program to finish writing <name>." on
/// standard error with the host's line end, in one write, the name as
/// TerminalText shows it (control bytes and bytes that are no UTF-8 as
/// \xNN, C1 controls as \u00NN): the notice of a run that waits for the
/// lock on its output.
void PutWaitingForOutput(Host& host, std::string_view name);

/// Prints the floating-point stop on standard error in one write:
/// "Floating point error: <stop>." with the host's line end, then
/// "Abnormal program termination" with CR LF. `stop` is kOverflowStop or
/// kDomainStop.
void PutFloatingPointStop(Host& host, std::string_view stop);

/// True when the locale's character set (LC_ALL, LC_CTYPE, LANG, the first
/// one set and not empty) is code page 866: "ru_RU.CP866", "ru_RU.IBM866",
/// "ru_RU.ibm-866", "ru_RU.cp866@euro" are; "ru_RU.UTF-8" and "C" are not.
bool LocaleUsesCp866();

}  // namespace zp5

#endif  // ZP5_CONSOLE_H
