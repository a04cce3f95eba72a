// Framing and the cutting out of texts.
#include "lsp/message_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zp5::lsp {

namespace {

// The four bytes JSON allows between tokens; TextCutter lets them stand around the colon after a
// key.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Folds ASCII letters only, whatever the locale. The sizes are compared first, since std::equal
// reads as many bytes of `b` as `a` has.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) {
             return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
           };
           return lower(x) == lower(y);
         });
}

// "Content-Length: 123" -> 123; false for any other header line.
bool ParseContentLength(std::string_view line, uint64_t& length, bool& valid) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || !EqualsNoCase(line.substr(0, colon), "Content-Length")) {
    return false;
  }
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
    value.remove_prefix(1);
  }
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
    value.remove_suffix(1);
  }
  // At most 18 digits, so that a valid length fits in 64 bits without overflow.
  valid = !value.empty() && value.size() <= 18;
  length = 0;
  for (const char c : value) {
    valid = valid && c >= '0' && c <= '9';
    // A byte that is no digit may wrap this unsigned sum, but `valid` is already false by then.
    length = length * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// Stands in for a surrogate without its partner, which UTF-8 cannot encode.
constexpr unsigned long kReplacement = 0xfffd;

bool IsHigh(unsigned long code) { return code >= 0xd800 && code <= 0xdbff; }
bool IsLow(unsigned long code) { return code >= 0xdc00 && code <= 0xdfff; }

}  // namespace

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Must run before Feed: it sets the message that the other methods write to and clears what an
// earlier one left. `size` is the body's length, which is enough room for the texts, as no escape
// decodes to more bytes than it takes up.
void TextCutter::Start(Message& message, uint64_t size) {
  message_ = &message;
  message.json.clear();
  message.texts.clear();
  message.spans.clear();
  // Reserved, not touched: a text's pages are taken as it is decoded.
  message.texts.reserve(static_cast<std::size_t>(size));
  state_ = State::kOutside;
  failed_ = false;
  lastWasTextKey_ = false;
  textValueNext_ = false;
  key_.clear();
  high_ = 0;
}

// Appends one code point as UTF-8: 0xe9 becomes the bytes c3 a9. Surrogates must be resolved by
// the caller, as Hex does.
void TextCutter::Put(unsigned long code) {
  std::string& to = message_->texts;
  const auto put = [&](unsigned long byte) { to += static_cast<char>(byte); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xc0 | (code >> 6));
    put(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    put(0xe0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3f));
    put(0x80 | (code & 0x3f));
  } else {
    put(0xf0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3f));
    put(0x80 | ((code >> 6) & 0x3f));
    put(0x80 | (code & 0x3f));
  }
}

// A text's bytes up to its next quote, backslash or control byte, at once.
void TextCutter::FeedText(const char* bytes, std::size_t size, std::size_t& at) {
  std::size_t end = at;
  while (end < size && bytes[end] != '"' && bytes[end] != '\\' &&
         static_cast<unsigned char>(bytes[end]) >= 0x20) {
    ++end;
  }
  // These bytes are copied as they stand; those from 0x80 up pass the test above thanks to the
  // unsigned cast.
  message_->texts.append(bytes + at, end - at);
  at = end;
  if (at == size) {
    return;
  }
  const char c = bytes[at++];
  if (c == '"') {
    // The span is recorded at the closing quote. Its index is the number Feed wrote into the JSON
    // at the opening quote, as no other text can begin in between.
    message_->spans.push_back({textStart_, message_->texts.size() - textStart_});
    state_ = State::kOutside;
  } else if (c == '\\') {
    state_ = State::kTextEscape;
  } else {
    failed_ = true;  // a raw control byte
  }
}

void TextCutter::Escape(char c) {
  constexpr std::string_view kFrom = "\"\\/bfnrt";
  constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
  // The two strings run in parallel: the letter's position in kFrom picks its byte in kTo.
  if (const std::size_t which = kFrom.find(c); which != std::string_view::npos) {
    message_->texts += kTo[which];
    state_ = State::kText;
  } else if (c == 'u') {
    code_ = 0;
    digits_ = 0;
    state_ = State::kTextHex;
  } else {
    failed_ = true;
  }
}

void TextCutter::Hex(char c) {
  const int digit = HexValue(c);
  if (digit < 0) {
    failed_ = true;
    return;
  }
  code_ = code_ * 16 + static_cast<unsigned long>(digit);
  if (++digits_ < 4) {
    return;
  }
  state_ = State::kText;
  // A high surrogate is waiting. With d83d before and de00 now, the sum is 0x10000 + 0xf400 +
  // 0x200 = 0x1f600. If this code is no low surrogate, the waiting one becomes a replacement and
  // the code is then judged by itself, as it may be a new high one.
  if (high_ != 0) {
    if (IsLow(code_)) {
      Put(0x10000 + ((high_ - 0xd800) << 10) + (code_ - 0xdc00));
      high_ = 0;
      return;
    }
    Put(kReplacement);
    high_ = 0;
  }
  if (IsHigh(code_)) {
    high_ = code_;
    state_ = State::kAfterHigh;
  } else {
    Put(IsLow(code_) ? kReplacement : code_);
  }
}

// Takes the body in pieces of any size: all progress is kept in members, so a piece may end inside
// an escape or a surrogate pair. The string value of a "text" key is decoded into `texts` and
// replaced by its index: {"text":"ab"} leaves {"text":0} in the JSON, "ab" in the texts and the
// span {0, 2}.
void TextCutter::Feed(const char* bytes, std::size_t size) {
  std::size_t at = 0;
  std::string& json = message_->json;
  while (at < size && !failed_) {
    if (state_ == State::kText) {
      FeedText(bytes, size, at);
      continue;
    }
    const char c = bytes[at++];
    switch (state_) {
      case State::kOutside:
        if (c == '"' && textValueNext_) {
          json += std::to_string(message_->spans.size());
          textStart_ = message_->texts.size();
          textValueNext_ = false;
          state_ = State::kText;
          break;
        }
        json += c;
        if (c == '"') {
          key_.clear();
          state_ = State::kString;
        } else if (c == ':') {
          // Only a string followed by a colon is a key, so a value that happens to read "text" has
          // no effect: the comma or bracket after it clears the flag.
          textValueNext_ = lastWasTextKey_;
          lastWasTextKey_ = false;
        } else if (!IsSpace(c)) {
          // Any other value after the key, such as null, stays in the JSON as it is.
          textValueNext_ = false;
          lastWasTextKey_ = false;
        }
        break;
      case State::kString:
        json += c;
        if (c == '"') {
          lastWasTextKey_ = key_ == "text";
          state_ = State::kOutside;
        } else {
          // Keeps up to five bytes, one more than "text" has, so a longer key such as "texts" does
          // not compare equal. A backslash is kept too, so a key spelled with an escape does not
          // match.
          if (key_.size() <= 4) {
            key_ += c;
          }
          if (c == '\\') {
            state_ = State::kStringEscape;
          }
        }
        break;
      case State::kStringEscape:
        json += c;
        state_ = State::kString;
        break;
      case State::kTextEscape:
        Escape(c);
        break;
      case State::kTextHex:
        Hex(c);
        break;
      case State::kAfterHigh:
        if (c == '\\') {
          state_ = State::kAfterHighEscape;
          break;
        }
        Put(kReplacement);
        high_ = 0;
        state_ = State::kText;
        // `at` was advanced for this byte in this same call, so stepping back stays inside the
        // buffer.
        --at;  // read again as a text's byte
        break;
      case State::kAfterHighEscape:
        if (c == 'u') {
          code_ = 0;
          digits_ = 0;
          state_ = State::kTextHex;
          break;
        }
        Put(kReplacement);
        high_ = 0;
        state_ = State::kTextEscape;
        Escape(c);
        break;
      case State::kText:
        break;
    }
  }
}

bool TextCutter::Finish() { return !failed_; }

bool SplitTexts(std::string_view body, Message& message) {
  TextCutter cutter;
  cutter.Start(message, body.size());
  cutter.Feed(body.data(), body.size());
  return cutter.Finish();
}

// Reads from the source only when the buffer is used up, so unread bytes are not overwritten.
// False means the input has ended.
bool MessageReader::Fill() {
  if (start_ < end_) {
    return true;
  }
  start_ = 0;
  end_ = source_.Read(buffer_.data(), buffer_.size());
  return end_ > 0;
}

// Buffered bytes count as well: one read may bring in several messages, and the source alone would
// not show the later ones.
bool MessageReader::MoreWaiting() { return start_ < end_ || source_.Ready(); }

// Reads header lines up to a blank line; blank lines before the first are
// skipped. `usable`: one valid Content-Length and a block of bounded size.
bool MessageReader::ReadHeader(uint64_t& length, bool& usable) {
  std::string line;
  std::size_t blockSize = 0;
  bool sawLength = false;
  bool valid = true;
  bool any = false;
  while (true) {
    if (!Fill()) {
      return false;
    }
    const char* from = buffer_.data() + start_;
    const void* lf = std::memchr(from, '\n', end_ - start_);
    const std::size_t take = lf == nullptr
                                 ? end_ - start_
                                 : static_cast<std::size_t>(static_cast<const char*>(lf) - from);
    blockSize += take + (lf != nullptr ? 1 : 0);
    // Storing stops at the limit but blockSize goes on counting, so an endless line takes no more
    // memory and a cut-off line makes the block unusable.
    if (line.size() < kMaxHeaderSize) {
      line.append(from, std::min(take, kMaxHeaderSize - line.size()));
    }
    start_ += take + (lf != nullptr ? 1 : 0);
    // The line goes on in the next buffer; what has come so far stays in `line`.
    if (lf == nullptr) {
      continue;
    }
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.empty()) {
      if (!any) {
        blockSize = 0;
        continue;
      }
      usable = sawLength && valid && blockSize <= kMaxHeaderSize;
      return true;
    }
    any = true;
    uint64_t value = 0;
    bool lineValid = false;
    if (ParseContentLength(line, value, lineValid)) {
      sawLength = true;
      valid = valid && lineValid;
      length = value;
    }
    line.clear();
  }
}

// The length must already be within kMaxBodySize, since Start reserves that much. After a failed
// Feed the rest is still read and dropped, so the next message starts at its own header.
bool MessageReader::ReadBody(uint64_t length, Message& message, bool& valid) {
  TextCutter cutter;
  cutter.Start(message, length);
  while (length > 0) {
    if (!Fill()) {
      return false;
    }
    const std::size_t take = static_cast<std::size_t>(std::min<uint64_t>(end_ - start_, length));
    cutter.Feed(buffer_.data() + start_, take);
    start_ += take;
    length -= take;
  }
  valid = cutter.Finish();
  return true;
}

// Reads past a body without storing it, which keeps the reader in step with the messages that
// follow.
bool MessageReader::Skip(uint64_t length) {
  while (length > 0) {
    if (!Fill()) {
      return false;
    }
    const std::size_t take = static_cast<std::size_t>(std::min<uint64_t>(end_ - start_, length));
    start_ += take;
    length -= take;
  }
  return true;
}

// An input that ends inside a header or a body gives kEnd, not an error about the message. After
// kTooLarge or kBadBody the body is used up, and the next call starts at the header behind it.
ReadOutcome MessageReader::Next(Message& message) {
  uint64_t length = 0;
  bool usable = false;
  if (!ReadHeader(length, usable)) {
    return ReadOutcome::kEnd;
  }
  if (!usable) {
    return ReadOutcome::kBadHeader;
  }
  if (length > kMaxBodySize) {
    return Skip(length) ? ReadOutcome::kTooLarge : ReadOutcome::kEnd;
  }
  bool valid = false;
  if (!ReadBody(length, message, valid)) {
    return ReadOutcome::kEnd;
  }
  return valid ? ReadOutcome::kMessage : ReadOutcome::kBadBody;
}

}  // namespace zp5::lsp
