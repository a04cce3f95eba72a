// The names of a unified diff's headers, quoted as git quotes them.
#include "check/diff_header.h"

namespace zp5::check {

namespace {

// Builds a file name for a diff header. DiffHeaderName joins prefix and path, asks NeedsQuotes
// whether a byte calls for quoting, and if so rewrites the name byte by byte, taking short escapes
// from ShortEscape and falling back to octal. Bytes are tested as unsigned char, because a plain
// char may be negative above 0x7f.
bool NeedsQuotes(std::string_view name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
      return true;
    }
  }
  return false;
}

// The C escape git writes for `byte`, or 0 where it writes octal digits.
char ShortEscape(unsigned char byte) {
  switch (byte) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\v':
      return 'v';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    case '"':
      return '"';
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

}  // namespace

std::string DiffHeaderName(std::string_view prefix, std::string_view path) {
  std::string name(prefix);
  name.append(path);
  const bool space = name.find(' ') != std::string::npos;
  if (NeedsQuotes(name)) {
    std::string quoted = "\"";
    for (const char c : name) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
        quoted += c;
      } else if (const char escape = ShortEscape(byte); escape != 0) {
        quoted += '\\';
        quoted += escape;
      } else {
        quoted += '\\';
        // Three octal digits, the highest two bits first: 0xC3 gives 3, 0 and 3, so \303.
        quoted += static_cast<char>('0' + (byte >> 6));
        quoted += static_cast<char>('0' + ((byte >> 3) & 7));
        quoted += static_cast<char>('0' + (byte & 7));
      }
    }
    name = quoted + "\"";
  }
  // The tab follows the closing quote, outside the quoted name.
  return space ? name + "\t" : name;
}

}  // namespace zp5::check
