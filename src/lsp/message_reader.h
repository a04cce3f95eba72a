// The protocol's framing on a byte stream: header lines ("Content-Length:
// N", CR LF each, a blank line), then N bytes of JSON. The JSON is not parsed
// here; its "text" strings (an opened or changed document's text, which may
// be a hundred megabytes) are cut out and decoded as the bytes arrive, so
// that neither the body nor a tree of it is ever held whole, only the text:
//
//   {"params":{"text":"a\nb","x":"y"}}  ->  json  {"params":{"text":0,"x":"y"}}
//                                           texts "a<LF>b", spans {{0, 3}}
#ifndef ZP5_LSP_MESSAGE_READER_H
#define ZP5_LSP_MESSAGE_READER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zp5::lsp {

/// Where the messages come from: standard input, or memory in the tests.
class ByteSource {
 public:
  ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  virtual ~ByteSource() = default;
  /// Up to `size` bytes into `buffer`; 0 at the end of the input (or on a
  /// read error, which ends the input too).
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  /// True when a read would return at once: more of a message, or another.
  virtual bool Ready() = 0;
};

struct TextSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
};

struct Message {
  std::string json;   ///< the body, each "text" string replaced by its index in `spans`
  std::string texts;  ///< the decoded "text" strings, one after another
  std::vector<TextSpan> spans;
};

enum class ReadOutcome : uint8_t {
  kMessage,    ///< a message was read
  kBadHeader,  ///< a header block without a usable Content-Length: skipped
  kTooLarge,   ///< a body longer than kMaxBodySize: skipped unread
  kBadBody,    ///< a "text" string that is no JSON string: the body is skipped
  kEnd,        ///< the input ended (also in the middle of a message)
};

/// Cuts the "text" strings out of a JSON body as it arrives, piece by
/// piece: the body is never held whole, a text only decoded.
class TextCutter {
 public:
  /// Starts a body of `size` bytes (room for its texts is reserved).
  void Start(Message& message, uint64_t size);
  void Feed(const char* bytes, std::size_t size);
  /// False when a "text" string was no valid JSON string.
  bool Finish();

 private:
  enum class State : uint8_t {
    kOutside,
    kString,
    kStringEscape,
    kText,
    kTextEscape,
    kTextHex,
    kAfterHigh,
    kAfterHighEscape
  };
  void FeedText(const char* bytes, std::size_t size, std::size_t& at);
  void Escape(char c);
  void Hex(char c);
  void Put(unsigned long code);

  Message* message_ = nullptr;
  State state_ = State::kOutside;
  bool failed_ = false;
  bool lastWasTextKey_ = false;
  bool textValueNext_ = false;
  std::string key_;  // the string being read, while it may still be "text"
  std::size_t textStart_ = 0;
  unsigned long code_ = 0;  // a \u escape's digits so far
  int digits_ = 0;
  unsigned long high_ = 0;  // a high surrogate waiting for its low half
};

class MessageReader {
 public:
  /// Longer bodies are refused: 1 GiB.
  static constexpr uint64_t kMaxBodySize = uint64_t{1} << 30;
  /// A header block longer than this is refused; its lines are skipped up
  /// to the next blank line.
  static constexpr std::size_t kMaxHeaderSize = 8192;

  explicit MessageReader(ByteSource& source) : source_(source) {}
  ReadOutcome Next(Message& message);
  /// True when more input is waiting: in the buffer or in the source.
  bool MoreWaiting();

 private:
  bool Fill();  // false at the end of the input
  bool ReadHeader(uint64_t& length, bool& usable);
  bool ReadBody(uint64_t length, Message& message, bool& valid);
  bool Skip(uint64_t length);

  ByteSource& source_;
  std::vector<char> buffer_ = std::vector<char>(65536);
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

/// The value of the hex digit `c` (either case), or -1: for the \uXXXX
/// escapes of JSON and the %XX of a URI.
int HexValue(char c);

/// Cuts the "text" strings out of the whole JSON `body`, as MessageReader
/// does piece by piece; false when one of them is no valid JSON string.
bool SplitTexts(std::string_view body, Message& message);

}  // namespace zp5::lsp

#endif  // ZP5_LSP_MESSAGE_READER_H
