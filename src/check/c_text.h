// The C text zp5 writes, read as the output streams past: the leader lines,
// the table and the trailer lines in output order, tokenized just enough to
// tell where the C goes wrong (comments, string and character literals,
// brackets, the array's size and the ';' after it). No compiler needed.
#ifndef ZP5_CHECK_C_TEXT_H
#define ZP5_CHECK_C_TEXT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_codes.h"
#include "check/check_input.h"
#include "check/findings.h"
#include "cpu_features.h"

namespace zp5::check {

/// A run of code that changes only the line and the column: plain bytes,
/// blanks and LFs.
struct CodeRun {
  const char* end = nullptr;     ///< the first byte after it
  uint64_t lines = 0;            ///< its LFs
  const char* lastLf = nullptr;  ///< the last of them; nullptr when there is none
};

/// The run from `at`: it ends in front of the first other byte, in front of
/// the LF after `lines` LFs, or at `end`. Each processor path finds the same.
CodeRun FindCodeRun(const char* at, const char* end, uint64_t lines);
CodeRun FindCodeRunScalar(const char* at, const char* end, uint64_t lines);
#ifdef ZP5_HAVE_SSE2
CodeRun FindCodeRunSse2(const char* at, const char* end, uint64_t lines);
#endif
#ifdef ZP5_HAVE_AVX2
/// Only where HasAvx2().
CodeRun FindCodeRunAvx2(const char* at, const char* end, uint64_t lines);
#endif
#ifdef ZP5_HAVE_WASM_SIMD
CodeRun FindCodeRunWasmSimd(const char* at, const char* end, uint64_t lines);
#endif

/// A replacement in one output line: `length` bytes at `column` (from 0).
struct CTextEdit {
  uint64_t column = 0;
  uint64_t length = 0;
  std::string text;
};

/// A finding about the C, at an output line of the leader or the trailer.
struct CTextNote {
  Code code = Code::kCUnbalanced;
  uint64_t outputLine = 0;  ///< from 0, as the output counts its lines
  uint64_t column = 0;      ///< bytes from 0 in that line
  std::string message;
  std::string fix;
  std::vector<CTextEdit> edits;  ///< a certain fix; empty when there is none
  /// The line ends with a backslash: a finding only where the configuration
  /// line after it is no "CString=" line (the caller knows the lines).
  bool continuation = false;
};

/// Reads the output as zp5 writes it. The output's lines before
/// `leaderLines` are the leader, the next kTableLines the header comment and
/// the rows, the rest the trailer.
class CText {
 public:
  /// The header comment's two lines and the 256 rows.
  static constexpr uint64_t kTableLines = 2 + 256;
  /// Findings kept at most: the first ones tell what went wrong.
  static constexpr std::size_t kNotesKept = 32;

  /// The leader's line count, once known: before, every line is the leader's.
  void SetLeaderLines(uint64_t lines) { leaderLines_ = lines; }
  /// Bytes of the output, in order.
  void Put(const char* bytes, std::size_t size);
  /// The output is complete; false when it never got past the table, and
  /// nothing is told.
  bool End();

  const std::vector<CTextNote>& notes() const { return notes_; }

 private:
  // An open bracket.
  struct Open {
    char c = 0;
    uint64_t line = 0;
    uint64_t column = 0;
    bool initializer = false;  // "= {"
    bool empty = true;         // nothing inside yet
    bool sized = false;        // a number as the array's size, "[255]"
    uint64_t size = 0;
    uint64_t sizeLine = 0;
    uint64_t sizeColumn = 0;
    uint64_t sizeLength = 0;
    bool afterTable = false;  // an initializer opened in the trailer, the rows in no brace
  };
  enum class State : uint8_t { kCode, kLineComment, kBlockComment, kString, kChar };
  static constexpr std::size_t kDepthKept = 64;
  static constexpr std::size_t kSizeTextKept = 32;
  static constexpr std::size_t kDirectiveKept = 16;  // "#if 0", "#endif": their first words

  bool RunSettled() const;
  void TakeLineEnd();
  const char* SkipCodeRun(const char* at, const char* end);
  void Byte(const char* at, std::size_t left);
  void CodeByte(const char* at, std::size_t left);
  void Closer(char c);
  void TellOpenerAfterTable(const Open& open);
  void TellNoSemicolon(bool typo);
  void CheckArraySize();
  void Significant(char c);
  void LineEnd();
  void TakeDirective();
  void TableStart();
  void TableEnd();
  void Note(Code code, uint64_t line, uint64_t column, std::string message, std::string fix = {},
            std::vector<CTextEdit> edits = {});
  bool InLeader() const { return line_ < leaderLines_; }

  uint64_t leaderLines_ = UINT64_MAX;
  uint64_t line_ = 0;
  uint64_t column_ = 0;
  bool tableStarted_ = false;
  bool tableEnded_ = false;
  bool anyText_ = false;         // the leader or the trailer holds C
  bool anyLeaderBrace_ = false;  // the leader opens a '{'

  State state_ = State::kCode;
  uint64_t tokenLine_ = 0;        // where the open literal or comment began
  bool escaped_ = false;          // a backslash before this byte, in a literal
  bool star_ = false;             // a '*' before this byte, in a block comment
  bool slash_ = false;            // a '/' before this byte, in code
  bool lineStart_ = true;         // only blanks so far on this line
  bool directive_ = false;        // a '#' line
  std::string directiveText_;     // its first bytes after the '#'
  uint32_t skipping_ = 0;         // "#if 0" blocks open, nested ones counted
  bool backslashLast_ = false;    // the line's last byte so far is a backslash
  uint64_t backslashColumn_ = 0;  // that backslash's column (a CR or blanks may follow it)
  // The open literal's or comment's column: apart from its line, so that the
  // two are not copied from line_ and column_ in one 16-byte load, which
  // stalls on the two 8-byte stores just made to them.
  uint64_t tokenColumn_ = 0;

  std::array<Open, kDepthKept> stack_{};
  std::size_t depth_ = 0;
  char last_ = 0;
  uint64_t equalsLine_ = 0;  // the last '='
  uint64_t equalsColumn_ =
      0;  // the last significant token's class: '=', '{', '}', ';', ']', or 'w'
  // The last "[...]" that held one number, for the declaration it sizes.
  bool sizeOpen_ = false;
  std::string sizeText_;
  uint64_t sizeLine_ = 0;
  uint64_t sizeColumn_ = 0;
  bool sizeKnown_ = false;
  uint64_t size_ = 0;
  uint64_t sizeAtLine_ = 0;
  uint64_t sizeAtColumn_ = 0;
  uint64_t sizeLength_ = 0;

  // The table's brace: the "{" open when the table started.
  bool tableBrace_ = false;
  std::size_t tableDepth_ = 0;
  Open tableOpen_;
  bool trailerFirst_ = true;  // no significant token yet in the trailer
  // A closed initializer brace: the next token should be ';'.
  bool wantSemicolon_ = false;
  uint64_t closerLine_ = 0;
  uint64_t closerColumn_ = 0;
  // ',' after that '}': another declarator should follow.
  bool commaPending_ = false;
  uint64_t commaLine_ = 0;
  uint64_t commaColumn_ = 0;
  // The last initializer closed in the leader, empty, with only ';' after.
  bool emptyClosed_ = false;
  uint64_t emptyClosedLine_ = 0;
  uint64_t emptyClosedColumn_ = 0;
  // The trailer opens an initializer while the rows stood in no brace.
  bool bareRows_ = false;
  bool openerAfterTold_ = false;

  std::vector<CTextNote> notes_;
};

/// Adds the findings of `text` (ended) to `findings`, each at the
/// "CString=" line that wrote its output line: the configuration `input` is
/// read once more, from its start, to find those lines, and only when there
/// is a finding. `leaderLines` is the leader's line count; `output` the
/// output's name: a C source file ("pwm.c") is compiled on its own, so an
/// array it leaves open is no longer a note.
void AddCTextFindings(const CText& text, uint64_t leaderLines, std::string_view output,
                      CheckInput& input, FindingList& findings);

}  // namespace zp5::check

#endif  // ZP5_CHECK_C_TEXT_H
