// What a run of zp5 sees, told as it sees it to an optional listener: each
// line of the configuration with its kind, number and place in the file,
// the numbers as scanned and converted, the runs of "CString=" lines copied
// in bulk, every row of the table, and the stop. zp5 itself runs without a
// listener; zp5-check listens, and so can any tool that wants to know what
// zp5 made of a configuration without reading it a second time.
//
// The order of the events for one run:
//   1. The name scan (Scan::kName) from the first line to the first
//      "OutFile=" line (or the end): for each line OnLineStart, OnLinePart
//      for each of its parts, OnLine.
//   2. The leader scan (Scan::kLeader), from the first line again, to the
//      first "minZP5=" line: the same per line, with OnNumber before OnLine
//      for each "maxZP5=" and "minZP5=" line it reads, and OnCStringRun for
//      each run of "CString=" lines copied in bulk (no per-line events for
//      those; with the listener's skipped-line search, also the skipped
//      lines it passed over).
//   3. OnTable, OnRow for each row computed (the failing row of a Domain
//      stop is not told).
//   4. The trailer scan (Scan::kTrailer) from the line after the first
//      "minZP5=" line to the end, as the leader scan, without numbers.
//   5. OnStop, once, with the exit status.
//   6. Where the leader and trailer scans did not read the whole file
//      (statuses 1 and 2, the Overflow stop, a Domain stop), the same reader
//      and the same line classifier carry on for the listener alone: lines
//      numbered above the last one those scans told follow, with afterStop
//      set, as the leader scan would tell them (numbers read until the first
//      "minZP5=" line) and then as the trailer scan. zp5 writes nothing for
//      them.
//   7. OnConfigEnd, once, when the leader or trailer scan, or the carry-on,
//      reaches the end of the data (not after a failed read, nor when the
//      configuration cannot be opened).
// So the leader and trailer scans, with the carry-on, tell each line of the
// file exactly once, in order, by its own events or within an OnCStringRun
// or an OnRepeatedLines (where the listener asks, after a skipped line told
// in the leader or trailer scan or the carry-on: the lines right after it
// that are the same): a listener that wants the file line by line
// ignores Scan::kName. Line numbers count from 1 in each scan that starts at
// the first line; the trailer scan goes on counting from the leader scan.
//
// Worked example: "CString=a\r\nCString=b\nmaxZP5=1x\nminZP5=0\nOutFile=t.c"
// (51 bytes, the last line without a line break). Each line is told as
// OnLineStart, its parts, then OnLine; shown here as OnLine's scan, number,
// kind, offset+length and head:
//   name     1 kCString 0+11 "CString=a" (the CR counted, not in the head)
//   name     2 kCString 11+10, 3 kMax 21+10, 4 kMin 31+9
//   name     5 kOutFile 40+11 "OutFile=t.c", endsWithLineBreak false
//   leader   1 kCString 0+11: the first line of a scan is always read alone
//   leader   OnCStringRun{firstLine 2, lines 1, offset 11, length 10}: the
//            chunk is read now and its lines are marked, so line 2 is copied
//            in bulk (read in small pieces, or where the host's line end is
//            CR LF, it is told as a line instead)
//   leader   3 kMax 21+10: parts "maxZP5=1x\n" with the scanner,
//            OnNumber{line 3, valueColumn 8, scanned.end 1, converted 1.0}
//   leader   4 kMin 31+9: OnNumber{line 4, converted 0.0}
//   OnTable{1.0, 0.0, 1/255}, 256 times OnRow
//   trailer  5 kOutFile 40+11
//   OnConfigEnd{offset 51}, OnStop{status 0, message ""}
// (tests/unit/run_events_test.cpp holds this example.)
#ifndef ZP5_RUN_EVENTS_H
#define ZP5_RUN_EVENTS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decimal_number.h"
#include "number_parse.h"
#include "number_stream.h"

namespace zp5 {

/// The three reads of the configuration, in the order a run makes them.
enum class Scan : uint8_t {
  kName,     ///< finds the first "OutFile=" line
  kLeader,   ///< copies "CString=" lines, reads the ends, up to the first "minZP5="
  kTrailer,  ///< copies the "CString=" lines after it
};

/// What a line starts with, byte for byte at its very start; every other
/// line is skipped by every scan. A scan acts on the kinds it reads and
/// skips the others: the name scan reads only kOutFile, the leader scan
/// kCString, kMax and kMin, the trailer scan kCString.
enum class LineKind : uint8_t { kOutFile, kCString, kMax, kMin, kSkipped };

/// OnLine holds a line's first bytes, up to this many.
inline constexpr std::size_t kLineHeadSize = 200;

struct LineStart {
  Scan scan = Scan::kName;
  LineKind kind = LineKind::kSkipped;
  uint64_t number = 0;     ///< from 1
  uint64_t offset = 0;     ///< of its first byte in the file, every byte counted (CR, BOM)
  bool afterStop = false;  ///< told by the carry-on past zp5's stop
};

/// One part of a line as the reader hands it out: CR bytes dropped, the
/// line break (LF) included in the last part. The parts of a line join to
/// the line as zp5 reads it.
struct LinePart {
  std::string_view bytes;
  /// On a "maxZP5=" or "minZP5=" line whose number is read: the scanner
  /// after it took this part's value bytes (the first part's without the
  /// key); null on every other line.
  const NumberStream* number = nullptr;
};

/// A line read to its end.
struct LineSeen {
  Scan scan = Scan::kName;
  LineKind kind = LineKind::kSkipped;
  uint64_t number = 0;
  uint64_t offset = 0;  ///< of its first byte in the file
  uint64_t length = 0;  ///< bytes in the file, CR bytes and the LF included
  /// Its first kLineHeadSize bytes at most, as zp5 reads them (CR dropped),
  /// without the line break; valid until the next event.
  std::string_view head;
  uint64_t textLength = 0;         ///< bytes as zp5 reads them, without the line break
  bool endsWithLineBreak = false;  ///< false for a last line without one
  bool afterStop = false;
};

/// A "maxZP5=" or "minZP5=" value as the leader scan reads it, before
/// OnLine of its line.
struct NumberSeen {
  LineKind kind = LineKind::kMax;  ///< kMax or kMin
  uint64_t line = 0;
  uint64_t valueColumn = 0;  ///< the column of the value's first byte, from 1 (after the key)
  DecimalNumber scanned;     ///< `end` and the other offsets count from the value's first byte
  NumberValue converted;     ///< overflow: the Overflow stop (unless afterStop)
  bool afterStop = false;
};

/// Complete lines that the leader or trailer scan passed in bulk, without
/// per-line events: lines firstLine to firstLine + lines - 1, each ending
/// with an LF. They are "CString=" lines copied, and, for a listener with a
/// skipped-line search (RunListener::WantedSkippedLines), skipped lines that
/// its search passed over; skippedLines counts those.
struct CStringRun {
  Scan scan = Scan::kLeader;
  uint64_t firstLine = 0;
  uint64_t lines = 0;
  uint64_t offset = 0;  ///< of the first line's first byte
  uint64_t length = 0;  ///< bytes in the file, every CR included
  bool afterStop = false;
  uint64_t skippedLines = 0;  ///< of `lines`, skipped ones (LineKind::kSkipped)
};

/// Complete skipped lines byte for byte the same as the skipped line told
/// just before them (its CR bytes and LF included), passed in one step by
/// the leader or trailer scan or the carry-on, for a listener that asks
/// (RunListener::WantsRepeatedLines): lines firstLine to
/// firstLine + lines - 1, the first at `offset`, each lineLength bytes long
/// in the file. Telling them one by one would give each the events of that
/// line, with its number and offset.
struct RepeatedLines {
  Scan scan = Scan::kLeader;
  uint64_t firstLine = 0;
  uint64_t lines = 0;
  uint64_t offset = 0;      ///< of the first repeat's first byte
  uint64_t lineLength = 0;  ///< bytes of each in the file, every CR and the LF included
  bool afterStop = false;
};

/// Lines as they stand in the file, one chunk of the reader's with its LF
/// marks: bit i % 64 of newlines[i / 64] is set when bytes[i] is an LF, for
/// every i below size and no other. A CR stands only right before an LF.
/// The lines that end with an LF before bytes[size] are complete; what
/// follows the last LF goes on past the chunk (or ends the data). The 64
/// bytes from bytes[size] on can be read too (their values are no part of
/// the text), so a test may read whole words or vectors past a line's end.
struct MarkedText {
  const char* bytes = nullptr;
  const uint64_t* newlines = nullptr;
  std::size_t size = 0;
};

/// A listener's search of the skipped lines it wants told line by line
/// (OnLineStart, OnLinePart, OnLine), asked by the leader or trailer scan
/// where it comes to a complete skipped line it could pass in bulk. `from`
/// is the start of that line; the search returns the start of the first
/// complete line from there on that it wants, or that starts with one of
/// the four keys (LineKind other than kSkipped, which it must always
/// return); when there is none, the start of what follows the last LF of
/// `text` (text.size when the chunk ends with one). The lines between `from`
/// and what it returns are passed unseen, counted in OnCStringRun's
/// skippedLines, so they can only be lines every scan skips. The search
/// sees each line as it stands in the file, its LF included and a CR before
/// that LF if there is one; it may be asked of lines it has already been
/// asked of. It must want every line whose events the listener needs, and
/// must not keep the text nor depend on anything but its bytes. One call
/// passes any number of lines: a test of each line can be inlined in it.
using SkippedLineSearch = std::size_t (*)(const MarkedText& text, std::size_t from);

/// The end of the data as zp5 reads it.
struct ConfigEnd {
  uint64_t offset = 0;   ///< where the data ends: the file's size, or a Ctrl-Z's offset
  bool atCtrlZ = false;  ///< a Ctrl-Z ended it
  /// and bytes other than line breaks follow that Ctrl-Z, never read by zp5
  bool bytesPastCtrlZ = false;
};

/// The range the rows are computed from, once both ends are finite.
struct TableStart {
  double maxZP5 = 0.0;
  double minZP5 = 0.0;
  double increment = 0.0;
};

/// One row as written.
struct RowSeen {
  int16_t address = 0;
  double exact = 0.0;  ///< FloatZP5
  uint8_t entry = 0;   ///< IntZP5
  /// How many times the entries have wrapped at this row: 0 for exact values
  /// from 0 to below 255.5, 1 from 255.5 to below 511.5, -1 from -1 down to
  /// -256, and so on.
  int64_t wraps = 0;
};

/// The run's end.
struct RunStop {
  int status = 0;  ///< the exit status (ExitStatus in driver.h)
  /// The last fixed message the stop wrote (a text of console.h: for the
  /// floating-point stops kOverflowStop or kDomainStop, for a configuration
  /// that cannot be opened kCannotOpenUtf8); empty when none.
  std::string_view message;
};

/// The listener: every event does nothing unless overridden. Events are
/// told synchronously from inside the run; a listener must not touch the
/// program state.
class RunListener {
 public:
  RunListener() = default;
  RunListener(const RunListener&) = delete;
  RunListener& operator=(const RunListener&) = delete;
  virtual ~RunListener() = default;

  virtual void OnLineStart(const LineStart& /*line*/) {}
  virtual void OnLinePart(const LinePart& /*part*/) {}
  virtual void OnNumber(const NumberSeen& /*number*/) {}
  virtual void OnLine(const LineSeen& /*line*/) {}
  virtual void OnCStringRun(const CStringRun& /*run*/) {}
  virtual void OnRepeatedLines(const RepeatedLines& /*run*/) {}
  virtual void OnConfigEnd(const ConfigEnd& /*end*/) {}
  virtual void OnTable(const TableStart& /*table*/) {}
  virtual void OnRow(const RowSeen& /*row*/) {}
  virtual void OnStop(const RunStop& /*stop*/) {}

  /// Asked when a scan starts. Null (the default): every skipped line is
  /// told one by one. Otherwise the skipped lines that the search passes
  /// over go by in bulk, counted in OnCStringRun's skippedLines; those the
  /// scans read one at a time anyway (the first line of a scan, a line
  /// across two chunks, a chunk with a CR that ends no line, the name scan,
  /// the carry-on) are still told.
  virtual SkippedLineSearch WantedSkippedLines() const { return nullptr; }

  /// Asked when a scan starts. False (the default): each line is told by
  /// its own events. True: where the leader or trailer scan, or the
  /// carry-on, has told a complete skipped line (LineKind::kSkipped) that
  /// lies in the reader's current chunk, the lines right after it in that
  /// chunk that are byte for byte the same go by as one OnRepeatedLines.
  virtual bool WantsRepeatedLines() const { return false; }
};

}  // namespace zp5

#endif  // ZP5_RUN_EVENTS_H
