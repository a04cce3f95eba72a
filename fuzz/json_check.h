// A JSON well-formedness check for the zp5-check fuzzer: the grammar of
// RFC 8259 (objects, arrays, strings with their escapes, numbers, true,
// false, null) over text that must be UTF-8, as `python3 -m json.tool` reads
// it. It checks the form only; the fuzzer checks the few members it needs.
// Its UTF-8 check is written apart from the checker's own (src/utf8.h)
// on purpose: the property is only as good as an independent judge.
#ifndef ZP5_FUZZ_JSON_CHECK_H
#define ZP5_FUZZ_JSON_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zp5 {

class JsonCheck {
 public:
  /// Whether `text` is one JSON value with optional white space around it.
  /// The member names of a top-level object go into `topNames` as they are
  /// written between their quotes.
  static bool IsWellFormed(std::string_view text, std::vector<std::string>* topNames = nullptr) {
    JsonCheck check(text, topNames);
    check.SkipSpace();
    if (!check.Value(0)) {
      return false;
    }
    check.SkipSpace();
    return check.pos_ == text.size();
  }

 private:
  static constexpr int kMaxDepth = 64;  // far beyond any report; keeps the recursion bounded

  JsonCheck(std::string_view text, std::vector<std::string>* topNames)
      : text_(text), topNames_(topNames) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  bool Take(char c) {
    if (Peek() != c || AtEnd()) {
      return false;
    }
    ++pos_;
    return true;
  }

  bool TakeWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) {
      return false;
    }
    pos_ += word.size();
    return true;
  }

  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
      ++pos_;
    }
  }

  bool Value(int depth) {
    if (depth > kMaxDepth) {
      return false;
    }
    switch (Peek()) {
      case '{':
        return Object(depth);
      case '[':
        return Array(depth);
      case '"':
        return String();
      case 't':
        return TakeWord("true");
      case 'f':
        return TakeWord("false");
      case 'n':
        return TakeWord("null");
      default:
        return Number();
    }
  }

  bool Object(int depth) {
    ++pos_;  // '{'
    SkipSpace();
    if (Take('}')) {
      return true;
    }
    do {
      SkipSpace();
      const std::size_t nameStart = pos_ + 1;
      if (!String()) {
        return false;
      }
      if (depth == 0 && topNames_ != nullptr) {
        topNames_->emplace_back(text_.substr(nameStart, pos_ - 1 - nameStart));
      }
      SkipSpace();
      if (!Take(':')) {
        return false;
      }
      SkipSpace();
      if (!Value(depth + 1)) {
        return false;
      }
      SkipSpace();
    } while (Take(','));
    return Take('}');
  }

  bool Array(int depth) {
    ++pos_;  // '['
    SkipSpace();
    if (Take(']')) {
      return true;
    }
    do {
      SkipSpace();
      if (!Value(depth + 1)) {
        return false;
      }
      SkipSpace();
    } while (Take(','));
    return Take(']');
  }

  bool Digits() {
    const std::size_t start = pos_;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
      ++pos_;
    }
    return pos_ > start;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool Number() {
    Take('-');
    if (!Take('0') && !(Peek() >= '1' && Peek() <= '9' && Digits())) {
      return false;
    }
    if (Take('.') && !Digits()) {
      return false;
    }
    if (Take('e') || Take('E')) {
      if (!Take('+')) {
        Take('-');
      }
      return Digits();
    }
    return true;
  }

  static bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  bool String() {
    if (!Take('"')) {
      return false;
    }
    while (!AtEnd()) {
      const auto c = static_cast<unsigned char>(Peek());
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) {
        return false;  // control characters must be escaped
      }
      if (c == '\\') {
        if (!Escape()) {
          return false;
        }
      } else if (!Utf8Character()) {
        return false;
      }
    }
    return false;
  }

  bool Escape() {
    ++pos_;  // '\\'
    const char c = Peek();
    if (std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos && !AtEnd()) {
      ++pos_;
      return true;
    }
    if (!Take('u')) {
      return false;
    }
    for (int k = 0; k < 4; ++k) {
      if (!IsHex(Peek()) || AtEnd()) {
        return false;
      }
      ++pos_;
    }
    return true;
  }

  // One character in the shortest UTF-8 form, no surrogate, at most U+10FFFF.
  bool Utf8Character() {
    const auto lead = static_cast<unsigned char>(Peek());
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xe0) == 0xc0 ? 2
                               : (lead & 0xf0) == 0xe0 ? 3
                               : (lead & 0xf8) == 0xf0 ? 4
                                                       : 0;
    if (length == 0 || pos_ + length > text_.size()) {
      return false;
    }
    uint32_t code = length == 1 ? lead : lead & (0xffu >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text_[pos_ + k]);
      if ((next & 0xc0) != 0x80) {
        return false;
      }
      code = (code << 6) | (next & 0x3fu);
    }
    constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
      return false;
    }
    pos_ += length;
    return true;
  }

  std::string_view text_;
  std::vector<std::string>* topNames_;
  std::size_t pos_ = 0;
};

}  // namespace zp5

#endif  // ZP5_FUZZ_JSON_CHECK_H
