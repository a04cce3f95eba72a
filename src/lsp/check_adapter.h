// What the language server needs of a check, and the one place that knows
// the checker's result: findings as byte ranges of the editor's text, the
// findings about bytes an editor hides (read from the file on disk), and
// what zp5 makes of a line, for the hover.
#ifndef ZP5_LSP_CHECK_ADAPTER_H
#define ZP5_LSP_CHECK_ADAPTER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_input.h"

namespace zp5::lsp {

enum class FindingSeverity : uint8_t { kError, kWarning, kNote };

/// One replacement of a certain fix, in bytes of the text checked.
struct TextEdit {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string text;
};

struct EditorFinding {
  std::size_t offset = 0;  ///< the byte the finding is about
  std::size_t end = 0;     ///< its range's end: the end of that line (before CR or LF)
  FindingSeverity severity = FindingSeverity::kError;
  std::string code;             ///< "near-key", ...
  std::string message;          ///< as zp5-check says it
  std::string fix;              ///< in words; empty: none
  std::vector<TextEdit> edits;  ///< the certain fix; empty: none
  bool onDisk = false;          ///< about bytes of the file on disk that the editor does not show
};

/// A finding of the file on disk.
struct DiskFinding {
  std::string code;
  FindingSeverity severity = FindingSeverity::kWarning;
  uint64_t line = 0;  ///< zp5's line, from 1
  uint64_t column = 0;
  std::string message;
  std::string fix;
  bool hiddenBytes = false;  ///< about bytes an editor hides (a byte order mark, UTF-16,
                             ///< line ends, Ctrl-Z)
};

/// What the file on disk shows that an editor's text may not: when it holds
/// bytes an editor hides, zp5 reads it otherwise than the text reads, so
/// every finding of it is kept, with what zp5 makes of the file.
struct DiskCheck {
  std::vector<DiskFinding> findings;  ///< those shown; none when no hidden bytes were found
  std::string explanation;            ///< as --explain words it; empty when no hidden bytes
  std::vector<std::string> hidden;    ///< the hidden bytes' codes, allowed ones too
};

struct CheckState;  // the checker's own result

/// A check of an editor's text.
struct CheckedText {
  CheckedText();
  CheckedText(CheckedText&&) noexcept;
  CheckedText& operator=(CheckedText&&) noexcept;
  ~CheckedText();

  std::vector<EditorFinding> findings;  ///< in the order zp5-check shows them
  std::unique_ptr<CheckState> state;
  /// What zp5 makes of the file on disk when it holds bytes the text does
  /// not show ("bom"), as --explain words it; empty otherwise.
  std::string diskExplanation;
  std::string diskCodes;  ///< those bytes' codes: "bom", "utf16, ctrl-z"
};

/// Checks `text`, which `input` reads as the configuration `fileName` (its
/// folder answering for the output). When `disk` has a hidden-byte finding
/// whose code the text does not show (the editor dropped a byte order
/// mark), every finding of `disk` whose code the text does not show is
/// added, and the file's explanation kept for the hover.
CheckedText CheckText(check::CheckInput& input, std::string_view fileName, std::string_view text,
                      const DiskCheck& disk);

/// The file `disk` reads as `fileName`, when it holds bytes an editor
/// hides; empty when it holds none or cannot be read.
DiskCheck CheckDiskBytes(check::CheckInput& disk, std::string_view fileName);

/// What zp5 makes of the line at byte `offset` of `text`, which `checked`
/// came from: on a key line its value as read and what becomes of it, on
/// the first line the prediction in words; empty when there is nothing to
/// say. When the file on disk holds bytes the text does not show, every key
/// line and the first say what zp5 makes of that file instead.
std::string DescribeLine(const CheckedText& checked, std::string_view text, std::size_t offset);

/// What zp5 makes of a line of the text, for the outline, the colours and
/// the inlay hints.
enum class LineRole : uint8_t {
  kOutFile,        ///< the first "OutFile=" line: the output's name
  kOutFileUnread,  ///< a later one
  kLeader,         ///< a "CString=" line before the first "minZP5="
  kTrailer,        ///< one after it
  kMax,            ///< a "maxZP5=" line zp5 reads (the last of them counts)
  kMaxUnread,      ///< one after the first "minZP5=": never read
  kMin,            ///< the first "minZP5=" line
  kMinUnread,      ///< a later one
  kSkipped,        ///< no key: zp5 skips it
  kPastEnd,        ///< after a Ctrl-Z, which ends the file for zp5
};

/// A line of the text, as byte offsets into it.
struct DocumentLine {
  uint64_t number = 0;  ///< zp5's line, from 1
  LineRole role = LineRole::kSkipped;
  std::size_t start = 0;
  std::size_t end = 0;        ///< before its line break (CR LF or LF) or the Ctrl-Z
  std::size_t keyEnd = 0;     ///< after the key's "="; `start` on a skipped line
  std::size_t numberEnd = 0;  ///< after the number zp5 reads; `keyEnd` on other lines
  std::size_t ctrlZ = 0;      ///< where a Ctrl-Z stands in it; `end` when none
};

/// Calls `visit` with each line of `text` (which `checked` came from) that
/// touches the bytes `from` to `to`, in order; none is kept, so a document
/// of any size takes no memory of its lines. A lone CR, which zp5 drops, is
/// no line break here either.
void VisitLines(const CheckedText& checked, std::string_view text,
                const std::function<void(const DocumentLine&)>& visit, std::size_t from = 0,
                std::size_t to = SIZE_MAX);

/// The value zp5 reads on a "maxZP5=" or "minZP5=" line: "2" for
/// "maxZP5=2,5", "overflows" beyond the extended range.
std::string ValueRead(const CheckedText& checked, std::string_view text, const DocumentLine& line);

/// The table in words: "256 rows from 0 to 99.609375, entries 0 to 100",
/// "rows 0 to 127, then zp5 stops", "no table".
std::string TableInWords(const CheckedText& checked);

}  // namespace zp5::lsp

#endif  // ZP5_LSP_CHECK_ADAPTER_H
