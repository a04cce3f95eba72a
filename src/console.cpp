// Console writes and the character set of the messages.
#include "console.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos_text.h"
#include "terminal_text.h"

namespace zp5 {

namespace {

// The text of kCannotOpenUtf8 at one byte a letter, spelled in escapes so the bytes do not depend
// on the source file's encoding. The space at the end separates it from the file name appended to
// it.
constexpr std::string_view kCannotOpenCp866 =
    "\x8d\xa5 \xac\xae\xa3\xe3 \xae\xe2\xaa\xe0\xeb\xe2\xec \xe4\xa0\xa9\xab ";

// The floating-point stop's last line ends in CR LF on every host: the
// runtime this message comes from wrote it so, and scripts match it whole.
constexpr std::string_view kAbnormalTermination = "Abnormal program termination\r\n";

}  // namespace

void PutStdout(Host& host, std::string_view text) {
  host.WriteToConsole(ConsoleStream::kStdout, text);
}

void PutStderr(Host& host, std::string_view text) {
  host.WriteToConsole(ConsoleStream::kStderr, text);
}

void PutStderrLine(Host& host, std::string_view text) {
  std::string line(text);
  line += kNewline;
  PutStderr(host, line);
}

void PutCannotOpenMessage(Host& host, std::string_view fileName) {
  std::string message(host.ConsoleUsesCp866() ? kCannotOpenCp866 : kCannotOpenUtf8);
  message += fileName;
  PutStdout(host, message);
}

void PutWaitingForOutput(Host& host, std::string_view name) {
  std::string message(kWaitingForOutput);
  message += TerminalText(name);
  message += '.';
  message += kNewline;
  PutStderr(host, message);
}

void PutFloatingPointStop(Host& host, std::string_view stop) {
  std::string message(kFloatingPointError);
  message += stop;
  message += '.';
  message += kNewline;
  message += kAbnormalTermination;
  PutStderr(host, message);
}

bool LocaleUsesCp866() {
  const char* locale = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    locale = std::getenv(variable);
    // An empty variable counts as unset and the search goes on. When none qualifies, `locale`
    // keeps what LANG gave: null, or an empty string, which has no dot and so ends in false too.
    if (locale != nullptr && *locale != '\0') {
      break;
    }
  }
  if (locale == nullptr) {
    return false;
  }
  const char* codeset = std::strchr(locale, '.');
  if (codeset == nullptr) {
    return false;
  }
  std::string name;  // lower case, letters and digits only: "IBM-866" -> "ibm866"
  // The codeset runs from the dot to an "@" modifier or the end: "ru_RU.cp866@euro" gives "cp866".
  for (const char* p = codeset + 1; *p != '\0' && *p != '@'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    // std::isalnum and std::tolower are undefined for negative values other than EOF, hence the
    // unsigned byte.
    if (std::isalnum(c) != 0) {
      name += static_cast<char>(std::tolower(c));
    }
  }
  return name == "cp866" || name == "ibm866" || name == "866" || name == "csibm866";
}

}  // namespace zp5
