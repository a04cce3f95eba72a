// The three scans over zp5.ini.
#include "config_scans.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "cpu_features.h"
#include "dos_text_in.h"
#include "line_values.h"
#include "number_parse.h"
#include "number_stream.h"
#include "number_text.h"
#include "program_state.h"

namespace zp5 {

namespace {

// A line's first part is where a key is looked for: it holds the longest key.
static_assert(std::max({kOutFileKey.size(), kCStringKey.size(), kMaxKey.size(), kMinKey.size()}) ==
                  kLineStartSize,
              "a line's first part holds the longest key");

ZP5_ALWAYS_INLINE bool IsCStringLine(std::string_view line) {
  return StartsWithKey(line, kCStringKey);
}

// The key tests of the bulk copy, which sees only complete lines as they
// stand in the chunk, with readable bytes behind them: a line shorter than a
// key holds its LF where the key has none, so the key's bytes are compared
// without asking the line's length.
ZP5_ALWAYS_INLINE bool CompleteLineStartsWith(const char* line, std::string_view key) {
  return std::memcmp(line, key.data(), key.size()) == 0;
}

// The range keys share their last four bytes, which other lines seldom hold
// there: those first, then the three before them.
constexpr std::size_t kRangeKeyHead = 3;
static_assert(kMaxKey.size() == kMinKey.size() &&
              kMaxKey.substr(kRangeKeyHead) == kMinKey.substr(kRangeKeyHead));

ZP5_ALWAYS_INLINE bool IsCompleteRangeLine(std::string_view line) {
  const char* const bytes = line.data();
  return CompleteLineStartsWith(bytes + kRangeKeyHead, kMaxKey.substr(kRangeKeyHead)) &&
         (CompleteLineStartsWith(bytes, kMaxKey.substr(0, kRangeKeyHead)) ||
          CompleteLineStartsWith(bytes, kMinKey.substr(0, kRangeKeyHead)));
}

// The search of a listener that names none: it wants every line.
std::size_t WantEverySkippedLine(const MarkedText& /*text*/, std::size_t from) { return from; }

// What the listener is told of the line being read: kept here, apart from
// the program state, and touched only when a listener is set. The event of
// the line's end is filled in as the line is read, and told as it stands.
struct LineTap {
  bool silent = false;                 // the carry-on passing over lines already told
  bool reachedEnd = false;             // the leader or trailer scan read to the end of the data
  SkippedLineSearch wanted = nullptr;  // the listener's, or one that wants every line
  bool repeats = false;                // the listener takes repeated lines in one step
  uint64_t toldNumber = 0;             // the last line the leader and trailer scans told
  LineSeen line;                       // scan, kind, number (the last one told), offset, head, ...
  char head[kLineHeadSize] = {};
};
LineTap tap;

// A scan opens the file: numbering starts again unless it goes on (the
// trailer scan).
void StartTap(Scan scan, bool afterStop) {
  tap.line.scan = scan;
  tap.line.afterStop = afterStop;
  tap.silent = false;
  tap.wanted = Listener != nullptr ? Listener->WantedSkippedLines() : nullptr;
  if (tap.wanted == nullptr) {
    tap.wanted = &WantEverySkippedLine;
  }
  tap.repeats = Listener != nullptr && scan != Scan::kName && Listener->WantsRepeatedLines();
  if (scan != Scan::kTrailer) {
    tap.line.number = 0;
  }
  if (scan == Scan::kName) {
    tap.reachedEnd = false;
    tap.toldNumber = 0;
  }
}

ZP5_NOINLINE void TapLineStart(uint64_t offset, std::string_view start) {
  LineSeen& line = tap.line;
  line.kind = GetLineKind(start);
  line.offset = offset;
  line.number += 1;
  line.textLength = 0;
  line.endsWithLineBreak = false;
  line.head = {};
  if (!tap.silent) {
    Listener->OnLineStart({line.scan, line.kind, line.number, offset, line.afterStop});
  }
}

ZP5_NOINLINE void TapPart(std::string_view part, const NumberStream* number) {
  LineSeen& line = tap.line;
  const bool breaks = !part.empty() && part.back() == '\n';
  const std::string_view text = breaks ? part.substr(0, part.size() - 1) : part;
  const std::size_t held = line.head.size();
  const std::size_t taken = std::min(text.size(), kLineHeadSize - held);
  std::copy_n(text.data(), taken, tap.head + held);
  line.head = std::string_view(tap.head, held + taken);
  line.textLength += text.size();
  line.endsWithLineBreak = breaks;
  if (!tap.silent) {
    Listener->OnLinePart({part, number});
  }
}

ZP5_NOINLINE void TapLineEnd() {
  LineSeen& line = tap.line;
  if (line.scan != Scan::kName) {
    tap.toldNumber = line.number;
  }
  if (tap.silent) {
    return;
  }
  line.length = GetDosTextOffset(IniFile) - line.offset;
  Listener->OnLine(line);
}

// After a skipped line told, the same lines right after it in the current
// chunk are passed in one step, numbered as if read. The reader passes
// none after a line across two chunks, nor after a last line without a
// line break (nothing follows it).
ZP5_NOINLINE void TellRepeatedLines() {
  const LineSeen& line = tap.line;
  if (tap.silent || line.kind != LineKind::kSkipped) {
    return;
  }
  const uint64_t offset = GetDosTextOffset(IniFile);
  const uint64_t lines = SkipRepeatedLines(IniFile, line.length);
  if (lines == 0) {
    return;
  }
  Listener->OnRepeatedLines(
      {line.scan, line.number + 1, lines, offset, line.length, line.afterStop});
  tap.line.number += lines;
  tap.toldNumber = tap.line.number;
}

// The leader or trailer scan, or the carry-on, at the end of the data.
ZP5_NOINLINE void TapConfigEnd() {
  if (IniFile.readFailed || tap.line.scan == Scan::kName) {
    return;
  }
  tap.reachedEnd = true;
  Listener->OnConfigEnd(
      {GetDosTextOffset(IniFile), IniFile.endsAtCtrlZ, HasBytesPastCtrlZ(IniFile)});
}

// The reader as the scans use it: GetDosLineStart and GetDosLinePiece, and
// with a listener, what they give told to it.
ZP5_ALWAYS_INLINE bool GetLineStart(std::string_view& start, bool& complete) {
  if (Listener == nullptr) {
    return GetDosLineStart(IniFile, start, complete);
  }
  const uint64_t offset = GetDosTextOffset(IniFile);
  if (!GetDosLineStart(IniFile, start, complete)) {
    TapConfigEnd();
    return false;
  }
  TapLineStart(offset, start);
  return true;
}

ZP5_ALWAYS_INLINE void TellPart(std::string_view part) {
  if (Listener != nullptr) {
    TapPart(part, nullptr);
  }
}

ZP5_ALWAYS_INLINE bool GetLinePiece(std::string_view& part, bool& complete) {
  if (!GetDosLinePiece(IniFile, part, complete)) {
    return false;
  }
  TellPart(part);
  return true;
}

ZP5_ALWAYS_INLINE void EndLine() {
  if (Listener != nullptr) {
    TapLineEnd();
  }
}

// Passes over the rest of a line whose first part is `start`.
void SkipLine(std::string_view start, bool complete) {
  if (Listener == nullptr) {
    SkipDosLine(IniFile, complete);
    return;
  }
  TellPart(start);
  std::string_view part;
  while (!complete && GetLinePiece(part, complete)) {
    // each part is told and dropped
  }
  EndLine();
  if (tap.repeats) {
    TellRepeatedLines();
  }
}

// Tells the listener of the lines a bulk copy took, from the file offset
// `from` to where the reader stands: the keyed ones copied, the others
// passed over.
ZP5_NOINLINE void TellCStringRun(uint64_t from, std::size_t fromInChunk, TakenLines taken) {
  const auto to = static_cast<std::size_t>(IniFile.next - IniFile.chunk);
  if (to == fromInChunk) {
    return;
  }
  LineSeen& line = tap.line;
  if (!tap.silent) {
    Listener->OnCStringRun({line.scan, line.number + 1, taken.lines, from, to - fromInChunk,
                            line.afterStop, taken.lines - taken.keyed});
  }
  line.number += taken.lines;
  if (line.scan != Scan::kName && !tap.silent) {
    tap.toldNumber = line.number;
  }
}

// Copies the values of the "CString=" lines that follow, as many as can go
// in bulk, passing over the lines that isSkipped accepts.
template <class SkipTest>
void PutOutCStringRun(const SkipTest& isSkipped) {
  const auto isCString = [](std::string_view line) {
    return CompleteLineStartsWith(line.data(), kCStringKey);
  };
  if (Listener == nullptr) {
    PutDosLineValues(IniFile, kCStringKey.size(), isCString, isSkipped, fo);
    return;
  }
  // A listener is told every skipped line its search stops at; the lines
  // it passes over, and those copied, are counted.
  const SkippedLineSearch search = tap.wanted;
  const auto nextLooked = [search](const MarkedLines& lines, std::size_t start) {
    return search({lines.chunk, lines.newlines, lines.size}, start);
  };
  const uint64_t from = GetDosTextOffset(IniFile);
  const auto fromInChunk = static_cast<std::size_t>(IniFile.next - IniFile.chunk);
  const TakenLines taken =
      PutDosLineValues(IniFile, kCStringKey.size(), isCString, isSkipped, fo, nextLooked);
  TellCStringRun(from, fromInChunk, taken);
}

// Copies the value of a "CString=" line into the output as it arrives, line
// break included; `start` is the line's first part.
void PutOutCString(std::string_view start, bool complete) {
  Out(start.substr(kCStringKey.size()));
  TellPart(start);
  std::string_view part;
  while (!complete && GetLinePiece(part, complete)) {
    Out(part);
  }
  EndLine();
}

// Scans and converts the value after `key` as it arrives. False on a failed
// read. The listener is told the number, scanned and converted.
bool ReadRangeNumber(std::string_view start, bool complete, std::string_view key,
                     NumberValue& number) {
  static NumberStream stream;
  StartNumberStream(stream);
  PutNumberStream(stream, start.substr(key.size()));
  if (Listener != nullptr) {
    TapPart(start, &stream);
  }
  std::string_view part;
  while (!complete && GetDosLinePiece(IniFile, part, complete)) {
    PutNumberStream(stream, part);
    if (Listener != nullptr) {
      TapPart(part, &stream);
    }
  }
  if (IniFile.readFailed) {
    return false;
  }
  const DecimalNumber scanned = EndNumberStream(stream);
  number = ConvertDecimalNumber(scanned);
  if (Listener != nullptr) {
    if (!tap.silent) {
      Listener->OnNumber(
          {tap.line.kind, tap.line.number, key.size() + 1, scanned, number, tap.line.afterStop});
    }
    TapLineEnd();
  }
  return true;
}

// Parses the value after `key` into `value` as it arrives. False on a failed
// read (the value is left alone) and on the Overflow stop.
bool GetRangeValue(std::string_view start, bool complete, std::string_view key, double& value) {
  NumberValue number;
  if (!ReadRangeNumber(start, complete, key, number)) {
    return false;
  }
  if (number.overflow) {
    FpuStatus = FpuStop::kOverflow;
    return false;
  }
  value = number.value;
  return true;
}

// Stores the value of an "OutFile=" line, without its line break, in
// OutFileName. A name longer than the system takes is kept only in part,
// one byte longer than that, so that the output guard refuses it.
void GetOutFileValue(std::string_view start, bool complete) {
  // The host that will create the file knows its limit.
  const std::size_t kept = fo.host->OutputNameLimit() + 1;  // with the line break, or one too many
  const auto append = [kept](std::string_view part) {
    OutFileName.append(part.substr(0, OutFileName.size() < kept ? kept - OutFileName.size() : 0));
  };
  OutFileName.clear();
  append(start.substr(kOutFileKey.size()));
  TellPart(start);
  std::string_view part;
  while (!complete && GetLinePiece(part, complete)) {
    append(part);
  }
  EndLine();
  if (!OutFileName.empty() && OutFileName.back() == '\n') {
    OutFileName.pop_back();
  }
}

// Writes `x` in the general format, formatted in tmpStr.
void PutOutNumber(double x) {
  static_assert(kTmpStrSize >= kNumberTextSize);
  Out(std::string_view(tmpStr.data(), GetGeneral10Text(x, tmpStr.data())));
}

// Writes the two-line header comment:
// "/*\tmaxZP5=<max>\n\tminZP5=<min> */\n".
void PutOutHeaderComment() {
  Out("/*\tmaxZP5=");
  PutOutNumber(maxZP5);
  Out("\n\tminZP5=");
  PutOutNumber(minZP5);
  Out(" */\n");
}

// The loop of the second and the third scan: copies the "CString=" lines
// from where IniFile stands and hands every other line, by its first part,
// to `other`, which reads or skips it and tells whether the scan goes on.
// The lines isSkipped accepts (seeing a whole line as it stands, or its
// first part) are ones `other` would only skip: in bulk, they are passed
// over unseen. Returns at the end of the file or where `other` stops the
// scan.
template <class OtherLine, class SkipTest>
void PutOutCStringsAround(const OtherLine& other, const SkipTest& isSkipped) {
  std::string_view start;
  bool complete = false;
  for (;;) {
    PutOutCStringRun(isSkipped);
    if (!GetLineStart(start, complete)) {
      return;
    }
    if (IsCStringLine(start)) {
      PutOutCString(start, complete);
    } else if (!other(start, complete)) {
      return;
    }
  }
}

}  // namespace

LineKind GetLineKind(std::string_view start) {
  if (StartsWithKey(start, kCStringKey)) {
    return LineKind::kCString;
  }
  if (StartsWithKey(start, kOutFileKey)) {
    return LineKind::kOutFile;
  }
  if (StartsWithKey(start, kMaxKey)) {
    return LineKind::kMax;
  }
  if (StartsWithKey(start, kMinKey)) {
    return LineKind::kMin;
  }
  return LineKind::kSkipped;
}

uint8_t GetOutFileName() {
  uint8_t Result = 0;
  StartTap(Scan::kName, false);
  if (!OpenDosTextIn(IniFile, IniFileName)) {
    return Result;
  }
  std::string_view start;
  bool complete = false;
  while (GetLineStart(start, complete)) {
    if (StartsWithKey(start, kOutFileKey)) {
      GetOutFileValue(start, complete);
      Result = 1;
      break;
    }
    SkipLine(start, complete);
  }
  if (IniFile.readFailed) {
    Result = 0;  // the name may be cut short: the run stops
  }
  CloseDosTextIn(IniFile);
  return Result;
}

uint8_t PutOutLeaderStrings() {
  uint8_t Result = 0;
  StartTap(Scan::kLeader, false);
  if (!OpenDosTextIn(IniFile, IniFileName)) {
    return Result;
  }
  PutOutCStringsAround(
      [&Result](std::string_view start, bool complete) {
        if (StartsWithKey(start, kMaxKey)) {
          return GetRangeValue(start, complete, kMaxKey, maxZP5);
        }
        if (StartsWithKey(start, kMinKey)) {
          if (GetRangeValue(start, complete, kMinKey, minZP5)) {
            PutOutHeaderComment();
            Result = 1;
          }
          return false;
        }
        SkipLine(start, complete);
        return true;
      },
      [](std::string_view line) { return !IsCompleteRangeLine(line); });
  return Result;
}

void PutOutLastStrings() {
  StartTap(Scan::kTrailer, false);
  PutOutCStringsAround(
      [](std::string_view start, bool complete) {
        SkipLine(start, complete);
        return true;
      },
      [](std::string_view /*line*/) { return true; });
  CloseDosTextIn(IniFile);
}

void TellRestOfConfig() {
  if (Listener == nullptr || tap.reachedEnd || IniFile.readFailed) {
    return;
  }
  const uint64_t told = tap.toldNumber;
  StartTap(Scan::kLeader, true);
  if (!OpenDosTextIn(IniFile, IniFileName)) {
    return;
  }
  std::string_view start;
  bool complete = false;
  for (;;) {
    tap.silent = tap.line.number < told;
    if (!GetLineStart(start, complete)) {
      break;
    }
    const LineKind kind = tap.line.kind;
    if (tap.line.scan == Scan::kLeader && (kind == LineKind::kMax || kind == LineKind::kMin)) {
      NumberValue number;
      if (!ReadRangeNumber(start, complete, kind == LineKind::kMax ? kMaxKey : kMinKey, number)) {
        break;
      }
      if (kind == LineKind::kMin) {
        tap.line.scan = Scan::kTrailer;
      }
    } else {
      SkipLine(start, complete);
    }
  }
  CloseDosTextIn(IniFile);
}

}  // namespace zp5
