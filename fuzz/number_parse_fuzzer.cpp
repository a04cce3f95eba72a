// Fuzz target for the number parser: any bytes as a configuration value.
// Besides the sanitizers' checks, every input must keep these properties:
//  - a refused number (the Overflow stop) leaves the value alone;
//  - a byte that cannot continue a number, appended, changes nothing;
//  - white space in front changes nothing;
//  - "-x" reads as the exact negation of "+x";
//  - scanned as it arrives, in pieces of any size, the text gives the same
//    scanned number, field for field, as the whole text;
//  - where nothing is truncated and the exponent is ordinary, the value is
//    the correctly rounded one that the C library's strtod gives, and the
//    number ends where strtod's end pointer stands.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "decimal_number.h"
#include "number_parse.h"
#include "number_stream.h"

namespace {

struct Reading {
  bool accepted;
  uint64_t bits;
};

// A value no parse can give, to see that a refusal leaves it alone.
constexpr double kUntouched = 12345.678;

uint64_t BitsOf(double x) {
  uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

Reading Read(std::string_view text) {
  double value = kUntouched;
  const bool accepted = zp5::GetNumberValue(text, value);
  if (!accepted && BitsOf(value) != BitsOf(kUntouched)) {
    std::fprintf(stderr, "a refused number changed the value\n");
    std::abort();
  }
  return {accepted, BitsOf(value)};
}

void Expect(bool holds, const char* what, std::string_view text) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s (input of %zu bytes)\n", what, text.size());
    std::abort();
  }
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The part of `text` strtod converts, when it holds nothing but a plain
// decimal (no INF, NAN or hexadecimal form), has no nonzero digit beyond the
// 18th significant one and a written exponent of at most 4932 in magnitude.
// Then both readings must agree exactly.
bool IsPlainDecimal(std::string_view converted) {
  int significant = 0;
  bool inExponent = false;
  int64_t exponent = 0;
  for (const char c : converted) {
    if (c == 'e' || c == 'E') {
      inExponent = true;
    } else if (c >= '0' && c <= '9') {
      if (inExponent) {
        exponent = exponent < 100000 ? exponent * 10 + (c - '0') : exponent;
      } else if (significant > 0 || c != '0') {
        ++significant;
        if (significant > zp5::kSignificantDigits && c != '0') {
          return false;
        }
      }
    } else if (c != '.' && c != '+' && c != '-' && !IsSpace(c)) {
      return false;
    }
  }
  return exponent <= zp5::kExtendedMaxExponent10;
}

void CompareWithStrtod(std::string_view text, const Reading& reading) {
  const std::string terminated(text);  // strtod stops at the first NUL as the parser does
  char* end = nullptr;
  errno = 0;
  const double expected = std::strtod(terminated.c_str(), &end);
  const bool outOfRange = errno == ERANGE;
  const auto converted = static_cast<std::size_t>(end - terminated.c_str());
  if (converted == 0) {
    // No number at all: a zero of either sign.
    double value = 0.0;
    std::memcpy(&value, &reading.bits, sizeof value);
    Expect(reading.accepted && value == 0.0, "no number reads as a zero", text);
    Expect(zp5::ScanNumberText(text).end == 0, "no number ends at 0", text);
    return;
  }
  if (outOfRange || !(expected == 0.0 || std::isnormal(expected)) ||
      !IsPlainDecimal(std::string_view(terminated).substr(0, converted))) {
    return;
  }
  Expect(reading.accepted && reading.bits == BitsOf(expected), "agrees with strtod", text);
  Expect(zp5::ScanNumberText(text).end == converted, "ends where strtod ends", text);
}

// The text scanned in pieces of `piece` bytes.
zp5::DecimalNumber ScanStreamed(std::string_view text, std::size_t piece) {
  static zp5::NumberStream stream;
  zp5::StartNumberStream(stream);
  for (std::size_t at = 0; at < text.size(); at += piece) {
    zp5::PutNumberStream(stream, text.substr(at, piece));
  }
  return zp5::EndNumberStream(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Reading reading = Read(text);

  const Reading suffixed = Read(text + "x");
  Expect(suffixed.accepted == reading.accepted && suffixed.bits == reading.bits,
         "an appended 'x' changes nothing", text);

  const Reading spaced = Read(" \t" + text);
  Expect(spaced.accepted == reading.accepted && spaced.bits == reading.bits,
         "leading white space changes nothing", text);

  if (text.empty() || (!IsSpace(text[0]) && text[0] != '+' && text[0] != '-')) {
    const Reading plus = Read("+" + text);
    const Reading minus = Read("-" + text);
    constexpr uint64_t kSignBit = uint64_t{1} << 63;
    Expect(
        plus.accepted == minus.accepted && (!plus.accepted || (plus.bits ^ kSignBit) == minus.bits),
        "\"-x\" is the negation of \"+x\"", text);
  }

  const zp5::DecimalNumber whole = zp5::ScanNumberText(text);
  Expect(whole.end <= text.size(), "the number ends inside the text", text);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    Expect(ScanStreamed(text, piece) == whole, "scanned as it arrives, the same number", text);
  }

  CompareWithStrtod(text, reading);
  return 0;
}
