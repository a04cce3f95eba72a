// The checker's result for the language server.
#include "lsp/check_adapter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "check/check.h"
#include "check/report.h"
#include "config_scans.h"
#include "driver.h"
#include "number_parse.h"
#include "run_events.h"

namespace zp5::lsp {

// Turns the checker's result for one configuration into what an editor shows: findings as byte
// offsets into the text, roles for its lines, and sentences about them. CheckDiskBytes runs first,
// on the file's bytes, and its DiskCheck goes into CheckText, which checks the text, converts the
// findings and adds those that only the disk's bytes explain. CheckText keeps the whole result in
// the CheckState owned by the CheckedText. VisitLines, ValueRead, TableInWords and DescribeLine
// read it back later without a new check, so those that take a text need the very text that was
// checked.
struct CheckState {
  check::CheckResult result;
};

// Defaulted here, below CheckState, because destroying or moving the owned state needs the
// complete type. A CheckedText that is default-constructed or moved from holds no state, and the
// functions that read one test for that.
CheckedText::CheckedText() = default;
CheckedText::CheckedText(CheckedText&&) noexcept = default;
CheckedText& CheckedText::operator=(CheckedText&&) noexcept = default;
CheckedText::~CheckedText() = default;

namespace {

// The codes of bytes an editor decodes or drops before it hands the text
// over: they are taken from the file on disk.
constexpr std::array<std::string_view, 5> kHiddenByteCodes = {"bom", "bom-inside", "utf16",
                                                              "cr-line-end", "ctrl-z"};

// CheckText appends one of these two to each message it takes from the disk: this one when the
// finding is about a hidden byte itself, the next when it is another finding of the same disk
// check.
constexpr std::string_view kOnDisk = " (in the file on disk; the editor does not show these bytes)";
constexpr std::string_view kOnDiskRead =
    " (in the file on disk, read with the bytes the editor does not show)";

// A piece of a line holds 127 bytes, its line break included.
constexpr std::size_t kPieceBytes = 127;

// The longest key, "OutFile=" and "CString=", is 8 bytes.
constexpr std::size_t kKeyBytes = 8;
// VisitLines classifies a line from its first kKeyBytes bytes, so a longer key would never be
// recognized there.
static_assert(kOutFileKey.size() == kKeyBytes && kCStringKey.size() == kKeyBytes);
// A number follows a key of 7 bytes.
static_assert(kMaxKey.size() == kMinKey.size());

FindingSeverity ToSeverity(check::Severity severity) {
  switch (severity) {
    case check::Severity::kError:
      return FindingSeverity::kError;
    case check::Severity::kWarning:
      return FindingSeverity::kWarning;
    case check::Severity::kNote:
      return FindingSeverity::kNote;
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new severity is not handled.
  return FindingSeverity::kNote;
}

bool IsHiddenByteCode(std::string_view code) {
  return std::find(kHiddenByteCodes.begin(), kHiddenByteCodes.end(), code) !=
         kHiddenByteCodes.end();
}

// Compares codes only, not places: one finding of a code in the text is enough for CheckText to
// leave out the disk's findings of that code.
bool ShowsCode(const std::vector<EditorFinding>& findings, std::string_view code) {
  return std::any_of(findings.begin(), findings.end(),
                     [&](const EditorFinding& f) { return f.code == code; });
}

// The offset of the first `byte` at or after `from`, or text.size() when there is none; callers
// use that value as the end of the last line. The early return also keeps the size passed to
// memchr from wrapping when `from` lies past the end.
std::size_t FindByte(std::string_view text, std::size_t from, char byte) {
  if (from >= text.size()) {
    return text.size();
  }
  const void* found = std::memchr(text.data() + from, byte, text.size() - from);
  return found == nullptr ? text.size()
                          : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

// The offset of zp5's `column` (from 1, CRs not counted) in the line that
// starts at `lineStart`.
std::size_t OffsetInLine(std::string_view text, std::size_t lineStart, uint64_t column) {
  // Columns 0 and 1 both give the line's start. The walk stops right behind the last byte it
  // counted, so the result can stand on a CR: in "a\rbc" column 2 gives offset 1, the CR, and
  // column 3 gives offset 3, the 'c'.
  std::size_t at = std::min(lineStart, text.size());
  for (uint64_t counted = 1; counted < column && at < text.size() && text[at] != '\n'; ++at) {
    if (text[at] != '\r') {
      ++counted;
    }
  }
  return at;
}

// The offsets of zp5's (line, column) pairs in `text`, in one pass: a line
// starts after an LF; a column counts the line's bytes but its CRs, as zp5
// reads them. Line 0 is the text's start; a line or column past the end
// stands at the end of the text or of its line.
std::vector<std::size_t> OffsetsOfLineColumns(
    std::string_view text, const std::vector<std::pair<uint64_t, uint64_t>>& places) {
  // Sorts indexes rather than the places themselves: the walk below can then only move forward
  // through the text, while each offset is still stored at its place's own index.
  std::vector<std::size_t> order(places.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return places[a] < places[b]; });
  std::vector<std::size_t> offsets(places.size());
  uint64_t line = 1;
  std::size_t lineStart = 0;
  for (const std::size_t index : order) {
    const auto [wanted, column] = places[index];
    while (line < wanted && lineStart < text.size()) {
      lineStart = std::min(FindByte(text, lineStart, '\n') + 1, text.size());
      ++line;
    }
    const std::size_t at = OffsetInLine(text, lineStart, column);
    offsets[index] = wanted == 0 ? 0 : at;
  }
  return offsets;
}

// A range ends at the first CR or LF, so it stays within one line. An offset that already stands
// on a line break gives an empty range.
std::size_t RangeEnd(std::string_view text, std::size_t offset) {
  return std::min(FindByte(text, offset, '\n'), FindByte(text, offset, '\r'));
}

// The bytes zp5 reads of the line starting at `start`: CRs dropped, one
// piece at most.
std::string PieceAt(std::string_view text, std::size_t start) {
  // CRs do not count toward the 127 bytes, so a piece can span more than 127 bytes of the text.
  // The LF itself is left out.
  std::string piece;
  for (std::size_t at = start; at < text.size() && piece.size() < kPieceBytes; ++at) {
    if (text[at] == '\n') {
      break;
    }
    if (text[at] != '\r') {
      piece += text[at];
    }
  }
  return piece;
}

// The whole line starting at `start` as zp5 reads it, CRs dropped: a number
// may run past the first piece.
std::string LineAt(std::string_view text, std::size_t start) {
  std::string line;
  const std::size_t end = FindByte(text, start, '\n');
  for (std::size_t at = std::min(start, end); at < end; ++at) {
    if (text[at] != '\r') {
      line += text[at];
    }
  }
  return line;
}

std::string Line(uint64_t number) { return "line " + std::to_string(number); }

// "the table runs from 0 at address 0 to 99.609375 at address 255 in steps
// of 0.390625, entries 0 to 100", or why there is no table.
std::string TableEnds(const check::Prediction& p) {
  // The order of the tests matters: rows[0] and the last row are read only once the run is done
  // and has all kTableRows rows. When it stopped early, rowCount is the first address without a
  // row.
  if (!p.rangeRead) {
    return "zp5 writes no table";
  }
  if (p.status != kStatusDone || p.rowCount != kTableRows) {
    return "the table stops at address " + std::to_string(p.rowCount);
  }
  return "the table runs from " + check::General10(p.rows[0].exact) + " at address 0 to " +
         check::General10(p.rows[kTableRows - 1].exact) + " at address 255 in steps of " +
         check::General10(p.step) + ", entries " + std::to_string(p.lowestEntry) + " to " +
         std::to_string(p.highestEntry);
}

// `line` must start with the key, CRs dropped, as the number is taken from behind it. The tests
// run from the line that counts, over lines after the first "minZP5=" and configurations without
// one, to the only case left: an upper end that a later line replaces.
std::string DescribeRangeLine(const check::CheckResult& result, const std::string& line,
                              uint64_t number, bool max) {
  const check::LineFacts& facts = result.facts;
  const check::Prediction& p = result.prediction;
  const std::string_view key = max ? kMaxKey : kMinKey;
  std::string name(key.substr(0, key.size() - 1));
  const uint64_t counting = max ? facts.max.number : facts.min.number;
  double value = 0.0;
  bool overflows = false;
  if (number == counting && p.rangeRead) {
    value = max ? p.maxZP5 : p.minZP5;  // as the run read it
  } else {
    // A line the run did not use is parsed on its own, so that the reader still sees what it would
    // give. `value` has a meaning only when GetNumberValue succeeds.
    overflows = !GetNumberValue(std::string_view(line).substr(key.size()), value);
  }
  const std::string read = overflows ? std::string(
                                           "overflows (zp5 stops with \"Floating point "
                                           "error: Overflow.\", status 3)")
                                     : "reads as " + check::General10(value);
  // This also holds for the last "maxZP5=" line of a configuration without "minZP5=", where no
  // range was read; TableEnds then says that there is no table.
  if (number == counting) {
    return name + " " + read + ": the " + (max ? "upper" : "lower") + " end; " + TableEnds(p);
  }
  if (facts.anyMin && number > facts.min.number) {
    return name + " " + read +
           ", but zp5 does not read it: its range ends at the first "
           "\"minZP5=\" line (" +
           Line(facts.min.number) + ")";
  }
  if (!facts.anyMin) {
    return name + " " + read +
           ", but zp5 writes no table: there is no \"minZP5=\" line (exit status " +
           std::to_string(p.status) + ")";
  }
  // A maxZP5= line before the one that counts.
  return name + " " + read + ", but " + Line(counting) + " replaces it: the upper end is " +
         (p.rangeRead ? check::General10(p.maxZP5) : std::string("read from there"));
}

// `config` holds the line at `lineStart`.
std::string DescribeKeyLine(const check::CheckResult& result, std::string_view config,
                            std::size_t lineStart, uint64_t number) {
  // One piece is enough to recognize the key. The range lines below take the whole line again, for
  // their numbers.
  const std::string piece = PieceAt(config, lineStart);
  const check::LineFacts& facts = result.facts;
  const check::Prediction& p = result.prediction;
  if (StartsWithKey(piece, kOutFileKey)) {
    if (number != facts.outFile.number) {
      return "zp5 does not read this line: the first \"OutFile=\" line (" +
             Line(facts.outFile.number) + ") names the output";
    }
    if (!p.nameRead) {
      return "zp5 does not get this far";
    }
    return "zp5 writes the file \"" + p.output + "\"" +
           (p.outputCreated ? std::string(" (in the configuration's folder)")
                            : std::string(", which it cannot create"));
  }
  if (StartsWithKey(piece, kCStringKey)) {
    // The first "minZP5=" line divides leaders from trailers; without one, every "CString=" line
    // is a leader. VisitLines uses the same rule for its roles, and the two must agree.
    const bool leader = !facts.anyMin || number < facts.min.number;
    std::string text = leader ? "leader line: copied into the output before the table"
                              : "trailer line: copied into the output after the table";
    if (!p.outputCreated) {
      text += ", but zp5 writes no output";
    } else if (leader && !p.rangeRead) {
      text += " (zp5 then stops: there is no \"minZP5=\" line)";
    }
    return text;
  }
  if (StartsWithKey(piece, kMaxKey)) {
    return DescribeRangeLine(result, LineAt(config, lineStart), number, true);
  }
  if (StartsWithKey(piece, kMinKey)) {
    return DescribeRangeLine(result, LineAt(config, lineStart), number, false);
  }
  // Empty means that the line has no key. DescribeLine relies on this to tell lines with something
  // to say from the rest.
  return {};
}

// The number zp5 reads from `value` (the line after its key, CRs dropped).
std::string NumberInWords(std::string_view value) {
  double read = 0.0;
  return GetNumberValue(value, read) ? check::General10(read) : std::string("overflows");
}

}  // namespace

void VisitLines(const CheckedText& checked, std::string_view text,
                const std::function<void(const DocumentLine&)>& visit, std::size_t from,
                std::size_t to) {
  if (checked.state == nullptr) {
    return;
  }
  const check::LineFacts& facts = checked.state->result.facts;
  // Without a Ctrl-Z this is text.size(), which no line start exceeds, so no line then counts as
  // past the end.
  const std::size_t ctrlZ = FindByte(text, 0, '\x1a');
  uint64_t number = 1;
  std::size_t start = 0;
  // zp5's line numbers count every LF before `from`.
  if (from > 0 && from <= text.size()) {
    for (std::size_t at = FindByte(text, 0, '\n'); at < from; at = FindByte(text, at + 1, '\n')) {
      ++number;
      start = at + 1;
    }
  }
  while (start <= text.size() && start <= to) {
    const std::size_t lineBreak = FindByte(text, start, '\n');
    DocumentLine line;
    line.number = number;
    line.start = start;
    // A CR right before the line break or the text's end is not part of the line. The test against
    // `start` keeps an empty line from looking at the byte before it.
    line.end = lineBreak > start && text[lineBreak - 1] == '\r' ? lineBreak - 1 : lineBreak;
    // Where zp5 stops reading in this line: at the Ctrl-Z when the line holds it, otherwise at the
    // line's end. The key and the number are searched only up to here.
    line.ctrlZ = ctrlZ >= start && ctrlZ < line.end ? ctrlZ : line.end;
    // Both ends at `start` mean no key and no number; they move only when one is found.
    line.keyEnd = start;
    line.numberEnd = start;
    if (start > ctrlZ) {
      line.role = LineRole::kPastEnd;
    } else {
      // The key test needs the line's first bytes, CRs dropped: most lines
      // have none there, and need no copy.
      const std::string_view head = text.substr(start, std::min(line.ctrlZ - start, kKeyBytes));
      // With a CR among the first bytes, the eight may not hold the whole key: "CStr\ring=" has
      // its '=' at offset 8, outside the head. PieceAt then collects the bytes without the CR, and
      // none from behind the Ctrl-Z.
      const LineKind kind = head.find('\r') == std::string_view::npos
                                ? GetLineKind(head)
                                : GetLineKind(PieceAt(text.substr(0, line.ctrlZ), start));
      const bool beforeMin = !facts.anyMin || number < facts.min.number;
      // Indexed below by the value of the LineKind, so the order here must be that of its
      // enumerators.
      const std::array<std::size_t, 4> keySizes = {kOutFileKey.size(), kCStringKey.size(),
                                                   kMaxKey.size(), kMinKey.size()};
      switch (kind) {
        case LineKind::kOutFile:
          line.role =
              number == facts.outFile.number ? LineRole::kOutFile : LineRole::kOutFileUnread;
          break;
        case LineKind::kCString:
          line.role = beforeMin ? LineRole::kLeader : LineRole::kTrailer;
          break;
        case LineKind::kMax:
          // Each "maxZP5=" line before the first "minZP5=" gets this role, also those that a later
          // one replaces; ValueRead tells them apart by line number.
          line.role = beforeMin ? LineRole::kMax : LineRole::kMaxUnread;
          break;
        case LineKind::kMin:
          line.role = number == facts.min.number ? LineRole::kMin : LineRole::kMinUnread;
          break;
        case LineKind::kSkipped:
          break;
      }
      if (kind != LineKind::kSkipped) {
        // The column right after the key, counted without CRs: for "maxZP5=12" that is column 8,
        // offset 7.
        line.keyEnd = OffsetInLine(text, start, keySizes[static_cast<std::size_t>(kind)] + 1);
        line.numberEnd = line.keyEnd;
      }
      if (kind == LineKind::kMax || kind == LineKind::kMin) {
        const std::size_t numberSize =
            ScanNumberText(text.substr(line.keyEnd, line.ctrlZ - line.keyEnd)).end;
        line.numberEnd = line.keyEnd + numberSize;
      }
    }
    visit(line);
    if (lineBreak >= text.size()) {
      break;
    }
    start = lineBreak + 1;
    ++number;
  }
}

// `line` must be a "maxZP5=" or "minZP5=" line from VisitLines, as the fallback cuts a key off its
// front. The values the run used come first; a line it did not use is parsed from the text.
std::string ValueRead(const CheckedText& checked, std::string_view text, const DocumentLine& line) {
  if (checked.state != nullptr && checked.state->result.prediction.rangeRead) {
    const check::CheckResult& result = checked.state->result;
    if (line.role == LineRole::kMin) {
      return check::General10(result.prediction.minZP5);
    }
    if (line.role == LineRole::kMax && line.number == result.facts.max.number) {
      return check::General10(result.prediction.maxZP5);
    }
  }
  // Both range keys have the same length, so the size of one serves for either. The text is cut at
  // the Ctrl-Z first, so digits behind it do not count.
  return NumberInWords(LineAt(text.substr(0, line.ctrlZ), line.start).substr(kMaxKey.size()));
}

std::string TableInWords(const CheckedText& checked) {
  if (checked.state == nullptr) {
    return "no table";
  }
  const check::Prediction& p = checked.state->result.prediction;
  if (!p.rangeRead) {
    return "no table";
  }
  if (p.status != kStatusDone || p.rowCount != kTableRows) {
    // With no rows there is no last address to name; with a rowCount of 3 the text is "rows 0 to
    // 2, then zp5 stops".
    return p.rowCount == 0 ? std::string("no rows: zp5 stops at address 0")
                           : "rows 0 to " + std::to_string(p.rowCount - 1) + ", then zp5 stops";
  }
  return "256 rows from " + check::General10(p.rows[0].exact) + " to " +
         check::General10(p.rows[kTableRows - 1].exact) + ", entries " +
         std::to_string(p.lowestEntry) + " to " + std::to_string(p.highestEntry);
}

// `input` must deliver the same bytes as `text`: line offsets and edit offsets from the check are
// used directly as offsets into `text`.
CheckedText CheckText(check::CheckInput& input, std::string_view fileName, std::string_view text,
                      const DiskCheck& disk) {
  CheckedText checked;
  checked.state = std::make_unique<CheckState>();
  check::CheckResult& result = checked.state->result;
  result = check::CheckConfiguration(input, fileName);
  for (const check::Finding* finding : result.findings.Shown()) {
    EditorFinding shown;
    shown.severity = ToSeverity(check::GetSeverity(finding->code));
    shown.code = check::GetCodeName(finding->code);
    shown.message = finding->message;
    shown.fix = finding->fix;
    shown.offset =
        OffsetInLine(text, static_cast<std::size_t>(finding->lineOffset), finding->column);
    shown.end = RangeEnd(text, shown.offset);
    for (const check::Edit& edit : finding->edits) {
      shown.edits.push_back({static_cast<std::size_t>(edit.offset),
                             static_cast<std::size_t>(edit.length), edit.text});
    }
    checked.findings.push_back(std::move(shown));
  }
  // Without hidden bytes the text is what zp5 reads: the disk adds nothing.
  std::string hiddenCodes;
  // A code that the text's own check shows needs no word from the disk. With "bom" and "ctrl-z"
  // hidden on disk and "ctrl-z" shown for the text, only "bom" is left; with none left, nothing of
  // the disk check is used.
  for (const std::string& code : disk.hidden) {
    if (!ShowsCode(checked.findings, code)) {
      hiddenCodes += (hiddenCodes.empty() ? "" : ", ") + code;
    }
  }
  if (hiddenCodes.empty()) {
    return checked;
  }
  checked.diskExplanation = disk.explanation;
  checked.diskCodes = hiddenCodes;
  // The disk's lines are not the text's: each stands at the text's line of
  // its number.
  std::vector<std::pair<uint64_t, uint64_t>> places;
  // Grows in step with `places`, so that offsets[i] belongs to hidden[i]. The findings join
  // checked.findings only after this loop; added at once, the first of a code would make ShowsCode
  // drop the disk's later ones of that code.
  std::vector<EditorFinding> hidden;
  for (const DiskFinding& finding : disk.findings) {
    if (ShowsCode(checked.findings, finding.code)) {
      continue;
    }
    EditorFinding onDisk;
    onDisk.severity = finding.severity;
    onDisk.code = finding.code;
    onDisk.message = finding.message + std::string(finding.hiddenBytes ? kOnDisk : kOnDiskRead);
    onDisk.fix = finding.fix;
    // Lets DescribeLine tell a Ctrl-Z in the text from one that is only on disk, whose offset is
    // just the matching place in the text.
    onDisk.onDisk = true;
    hidden.push_back(std::move(onDisk));
    places.emplace_back(finding.line, finding.column);
  }
  const std::vector<std::size_t> offsets = OffsetsOfLineColumns(text, places);
  for (std::size_t i = 0; i < hidden.size(); ++i) {
    hidden[i].offset = offsets[i];
    hidden[i].end = RangeEnd(text, offsets[i]);
    checked.findings.push_back(std::move(hidden[i]));
  }
  return checked;
}

// An empty `hidden` tells CheckText that the disk has nothing to add; it comes back so for an
// unreadable file as well as for one without hidden bytes.
DiskCheck CheckDiskBytes(check::CheckInput& disk, std::string_view fileName) {
  DiskCheck checked;
  check::CheckResult result = check::CheckConfiguration(disk, fileName);
  if (result.unreadable) {
    return checked;
  }
  // Allowed or not, hidden bytes make zp5 read the file otherwise.
  for (const check::Finding& finding : result.findings.Kept()) {
    // Each code is listed once, in the order of first appearance, however many findings carry it.
    const std::string code(check::GetCodeName(finding.code));
    if (IsHiddenByteCode(code) &&
        std::find(checked.hidden.begin(), checked.hidden.end(), code) == checked.hidden.end()) {
      checked.hidden.push_back(code);
    }
  }
  if (checked.hidden.empty()) {
    return checked;
  }
  // Once there are hidden bytes, all shown findings are passed on, not just those about the bytes,
  // since the others may also follow from what the editor does not show.
  for (const check::Finding* finding : result.findings.Shown()) {
    const std::string_view code = check::GetCodeName(finding->code);
    checked.findings.push_back({std::string(code), ToSeverity(check::GetSeverity(finding->code)),
                                finding->line, finding->column, finding->message, finding->fix,
                                IsHiddenByteCode(code)});
  }
  checked.explanation = check::FormatExplanation(result);
  return checked;
}

std::string DescribeLine(const CheckedText& checked, std::string_view text, std::size_t offset) {
  if (checked.state == nullptr || checked.state->result.unreadable) {
    return {};
  }
  const check::CheckResult& result = checked.state->result;
  // Needed for the loop below to end: FindByte returns text.size() when no LF is left, and a
  // larger offset would stay above it forever.
  offset = std::min(offset, text.size());
  uint64_t number = 1;
  std::size_t lineStart = 0;
  for (std::size_t at = FindByte(text, 0, '\n'); at < offset; at = FindByte(text, at + 1, '\n')) {
    ++number;
    lineStart = at + 1;
  }
  std::string description = DescribeKeyLine(result, text, lineStart, number);
  if (!checked.diskExplanation.empty() && (number == 1 || !description.empty())) {
    // The text is not what zp5 reads: say what it makes of the file.
    return "in the file on disk, with bytes the editor does not show (" + checked.diskCodes +
           "), zp5 " + checked.diskExplanation;
  }
  // A Ctrl-Z of the text ends the file for zp5: what follows is never read.
  for (const EditorFinding& finding : checked.findings) {
    // Only lines that start after the Ctrl-Z are replaced; the line that holds it keeps its
    // description, and lines without a key stay empty.
    if (!description.empty() && finding.code == "ctrl-z" && !finding.onDisk &&
        finding.offset < lineStart) {
      description = "zp5 never reads this line: the Ctrl-Z before it ends the file for zp5";
    }
  }
  if (number == 1) {
    const std::string explanation = "zp5 " + check::FormatExplanation(result);
    description = description.empty() ? explanation : explanation + "\n\n" + description;
  }
  return description;
}

}  // namespace zp5::lsp
