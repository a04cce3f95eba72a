// Console writes and the character set of the messages.
#include "console.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos_text.h"

namespace zp5 {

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

bool LocaleUsesCp866() {
  const char* locale = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    locale = std::getenv(variable);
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
  for (const char* p = codeset + 1; *p != '\0' && *p != '@'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (std::isalnum(c) != 0) {
      name += static_cast<char>(std::tolower(c));
    }
  }
  return name == "cp866" || name == "ibm866" || name == "866" || name == "csibm866";
}

}  // namespace zp5
