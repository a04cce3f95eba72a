// The findings that the prediction gives, beside those of the lines.
#include "check/check.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "check/lone_crs.h"
#include "config_scans.h"
#include "console.h"
#include "driver.h"
#include "program_state.h"

namespace zp5::check {

namespace {

// Turns one run of the prediction into the full set of findings for a configuration.
// CheckConfiguration feeds the input through a tap into PredictRun, whose lines a LineChecker
// judges as they pass. The facts it gathers and the predicted rows then go to the helpers below,
// which add what shows only once the run is over: the fate of the output file, the two ends of the
// range and wrapped entries. They share one FindingList, and edits are settled last, when the
// other findings are in.
constexpr uint64_t kNumberValueColumn = kMaxKey.size() + 1;  // as for "minZP5="
constexpr double kLastEntryMax = 255;                        // the largest entry

// True when removing the Ctrl-Z at `offset` makes its line, `head` as zp5
// reads it up to the Ctrl-Z, a key line ending with a line break, and
// brings in no line that was never read: "min\x1aZP5=0\n". Reads the
// configuration again, only where there is such a Ctrl-Z.
bool CtrlZFixIsCertain(CheckInput& input, uint64_t offset, std::string head) {
  if (!input.Open()) {
    return false;
  }
  char block[1 << 14];
  uint64_t at = 0;
  bool lineEnded = false;
  bool only = true;
  for (;;) {
    const ReadResult read = input.Read(block, sizeof block);
    if (read.status == ReadStatus::kInterrupted) {
      continue;
    }
    if (read.status != ReadStatus::kData) {
      only = only && read.status == ReadStatus::kEnd;
      break;
    }
    for (std::size_t i = 0; i < read.size && only; ++i, ++at) {
      if (at <= offset) {
        continue;
      }
      if (block[i] == '\n') {
        lineEnded = true;
      } else if (lineEnded && block[i] != '\r') {
        only = false;  // another line
      } else if (!lineEnded && block[i] != '\r' && head.size() < kLineHeadSize) {
        head += block[i];
      }
    }
    if (!only) {
      break;
    }
  }
  input.Close();
  return only && lineEnded && GetLineKind(head) != LineKind::kSkipped;
}

// A fix that turns a skipped line into the key zp5 reads, where another
// line of that key is read now, changes what zp5 does: " minZP5=5" above
// "minZP5=0", " OutFile=b.c" above "OutFile=a.c". Such a fix is no longer
// certain; its text says what would change. Edits still count the line's
// bytes (before ResolveEdits).
void KeepFixesThatChangeTheKeyRead(const LineFacts& facts, FindingList& findings) {
  for (Finding& finding : findings.Kept()) {
    if (finding.edits.empty() || finding.shownCut || finding.code == Code::kCtrlZ ||
        finding.code == Code::kCrLineEnd || GetLineKind(finding.shown) != LineKind::kSkipped) {
      continue;
    }
    std::string fixed = finding.shown;
    for (auto edit = finding.edits.rbegin(); edit != finding.edits.rend(); ++edit) {
      if (edit->offset + edit->length > fixed.size()) {
        fixed.clear();
        break;
      }
      fixed.replace(static_cast<std::size_t>(edit->offset), static_cast<std::size_t>(edit->length),
                    edit->text);
    }
    if (!fixed.empty() && fixed.back() == '\n') {
      fixed.pop_back();
    }
    const LineKind kind = GetLineKind(fixed);
    const KeptLine* read = nullptr;  // the line of that key zp5 reads now
    std::string_view what;
    if (kind == LineKind::kOutFile && facts.anyOutFile && finding.line < facts.outFile.number) {
      read = &facts.outFile;
      what = "its name, and write another file";
    } else if (kind == LineKind::kMin && facts.anyMin && finding.line < facts.min.number) {
      read = &facts.min;
      what = "its lower end";
    } else if (kind == LineKind::kMax && facts.anyMin && finding.line < facts.min.number &&
               facts.max.number != 0 && finding.line > facts.max.number) {
      read = &facts.max;
      what = "its upper end";
    }
    if (read == nullptr || read->cut) {
      continue;
    }
    const std::size_t key = fixed.find('=') + 1;
    if (std::string_view(fixed).substr(key) == std::string_view(read->held).substr(key)) {
      continue;  // the same value: nothing changes
    }
    finding.edits.clear();
    finding.fix += " (not done for you: zp5 would then take " + std::string(what) +
                   " from this line in place of line " + std::to_string(read->number) + ")";
  }
}

// Where a finding about the whole file points: line 1.
// A missing key's finding: at the only line written like one where there
// is one ("OutFile = pwm.c", " minZP5=0"), else at the file's first line.
Finding MakeMissingKeyFinding(Code code, const LineFacts& facts, const KeyCandidates& candidates,
                              std::string message, std::string fix);

LineView WholeFile(const LineFacts& facts) {
  // The view is a copy, so setting its number leaves the facts as they were.
  LineView view = facts.first.View();
  view.number = 1;
  return view;
}

Finding MakeMissingKeyFinding(Code code, const LineFacts& facts, const KeyCandidates& candidates,
                              std::string message, std::string fix) {
  if (candidates.count != 1) {
    return MakeFinding(code, WholeFile(facts), 1, std::move(message), std::move(fix));
  }
  return MakeFinding(
      code, candidates.first.View(), candidates.column,
      message + "; this line, which zp5 skips, is the only one written like it",
      "write '" + candidates.meant.substr(0, candidates.meant.find('\n')) + "' here");
}

void AddOutputFindings(const Prediction& run, const LineFacts& facts, CheckInput& input,
                       FindingList& findings) {
  if (!facts.anyOutFile) {
    findings.Add(
        MakeMissingKeyFinding(Code::kNoOutfile, facts, facts.outFileMeant,
                              "no \"OutFile=\" line: zp5 writes nothing and ends with status " +
                                  std::to_string(kStatusNoOutFile),
                              "add a line 'OutFile=NAME' naming the output file"));
    return;
  }
  if (run.outputProbe == OutputProbe::kIsConfig) {
    findings.Add(
        MakeFinding(Code::kOutfileIsConfig, facts.outFile.View(), kOutFileKey.size() + 1,
                    "the output name opens the configuration itself: zp5 refuses it with " +
                        QuotedStop(kCannotOpenOutput, kStatusOutFileFails),
                    "name another file"));
    return;
  }
  if (run.nameRead && !run.outputCreated && !run.output.empty()) {
    const std::string reason =
        run.output.size() > input.OutputNameLimit() ? std::string(std::strerror(ENAMETOOLONG))
        : run.outputProbe == OutputProbe::kFifo     ? std::string(
                                                          "a FIFO, which zp5 writes into only while a "
                                                              "program reads it")
                                                : input.OutputProblem();
    findings.Add(MakeFinding(
        Code::kOutfileNotCreated, facts.outFile.View(), kOutFileKey.size() + 1,
        "the output cannot be created (" + (reason.empty() ? "the system refuses it" : reason) +
            "): zp5 prints " + QuotedStop(kCannotOpenOutput, kStatusOutFileFails),
        "name a file in a folder that exists and that this user may write"));
  }
}

// Where the last entry falls short of a whole maxZP5 that a rising range
// plainly meant to reach: "maxZP5=255", "minZP5=0" ends at 254.
void AddLastEntryNote(const Prediction& p, const LineFacts& facts, FindingList& findings) {
  const double max = p.maxZP5;
  const double min = p.minZP5;
  const uint8_t last = p.rows[kTableRows - 1].entry;
  // Tells only of a rising range whose upper end is a whole number from 0 to 255. Those bounds
  // also keep the cast to uint8_t exact. Without a "maxZP5=" line, number is 0 and there is no
  // line to point at.
  if (!(max > min) || max != std::floor(max) || max < 0 || max > kLastEntryMax ||
      last == static_cast<uint8_t>(max) || facts.max.number == 0) {
    // Reads the last row, so the caller must have made sure that the table is complete.
    return;
  }
  // The upper end that makes the last row's exact value maxZP5 itself.
  const double meant = min + (max - min) * kTableRows / (kTableRows - 1);
  // With 256 rows, maxZP5=255 and minZP5=0, the last exact value is 255 * 255 / 256, about
  // 254.004, and the advice is 0 + 255 * 256 / 255 = 256. The product comes first in that formula
  // so that the division is done in double; the row counts alone would divide as integers and give
  // 1.
  findings.Add(MakeFinding(
      Code::kLastEntryShort, facts.max.View(), kNumberValueColumn,
      "the table stops one step below maxZP5: its last entry is " + std::to_string(last) +
          " (exact value " + General10(p.rows[kTableRows - 1].exact) + "), not " + General10(max),
      "for entries up to " + General10(max) + ", write maxZP5=" + General10(meant)));
}

void AddRangeFindings(const Prediction& prediction, const LineFacts& facts, FindingList& findings) {
  if (!facts.anyMin) {
    findings.Add(
        MakeMissingKeyFinding(Code::kNoMinzp5, facts, facts.minMeant,
                              "no \"minZP5=\" line: zp5 writes only the leader lines, prints \"" +
                                  std::string(kCheckParameters) + "\" and ends with status " +
                                  std::to_string(kStatusBadRange),
                              "add a line 'minZP5=NUMBER' after the \"maxZP5=\" line"));
    return;
  }
  if (facts.max.number == 0) {
    const KeyCandidates& meant = facts.maxMeant;
    if (meant.count == 1 && meant.first.number < facts.min.number) {
      findings.Add(
          MakeFinding(Code::kNoMaxzp5, meant.first.View(), meant.column,
                      "no \"maxZP5=\" line before the first \"minZP5=\" line (line " +
                          std::to_string(facts.min.number) +
                          "): the upper end is 0; this line, which zp5 skips, is the "
                          "only one written like it",
                      "write '" + meant.meant.substr(0, meant.meant.find('\n')) + "' here"));
    } else {
      findings.Add(MakeFinding(Code::kNoMaxzp5, facts.min.View(), 1,
                               "no \"maxZP5=\" line before this first \"minZP5=\" line: the upper "
                               "end is 0",
                               std::string("add a line 'maxZP5=NUMBER' before line ") +
                                   std::to_string(facts.min.number)));
    }
  }
  if (!prediction.rangeRead) {
    return;
  }
  const double max = prediction.maxZP5;
  const double min = prediction.minZP5;
  if (!std::isfinite(max) || !std::isfinite(min)) {
    const bool maxBad = !std::isfinite(max);
    const KeptLine& at = maxBad && facts.max.number != 0 ? facts.max : facts.min;
    findings.Add(MakeFinding(Code::kFpDomain, at.View(), kNumberValueColumn,
                             std::string("the ") + (maxBad ? "upper" : "lower") +
                                 std::string(" end is ") + General10(maxBad ? max : min) +
                                 ": zp5 stops with " +
                                 QuotedStop(FloatingPointStopText(kDomainStop), kStatusBadRange)));
    return;
  }
  if (prediction.rowCount < kTableRows) {
    // A row's exact value reached 2^63: the end of larger magnitude is to blame.
    const bool maxBad = std::fabs(max) >= std::fabs(min) && facts.max.number != 0;
    findings.Add(
        MakeFinding(Code::kFpDomain, (maxBad ? facts.max : facts.min).View(), kNumberValueColumn,
                    std::string("the exact value of address ") +
                        std::to_string(prediction.rowCount) + " reaches 2^63: zp5 stops with " +
                        QuotedStop(FloatingPointStopText(kDomainStop), kStatusBadRange)));
    return;
  }
  if (max == min) {
    findings.Add(MakeFinding(
        Code::kFlatRange, facts.min.View(), kNumberValueColumn,
        std::string("both ends are ") + General10(min) + ": every entry of the table is the same"));
  } else if (prediction.wraps.empty() && prediction.lowestEntry == prediction.highestEntry) {
    findings.Add(MakeFinding(Code::kFlatRange, facts.min.View(), kNumberValueColumn,
                             "the ends differ, but by so little that every entry of the table is " +
                                 std::to_string(prediction.lowestEntry)));
  }
  if (prediction.wraps.empty()) {
    AddLastEntryNote(prediction, facts, findings);
  }
  if (!prediction.wraps.empty()) {
    const auto adr = static_cast<std::size_t>(prediction.wraps.front());
    const PredictedRow& row = prediction.rows[adr];
    // The end on the side the value went out of the 0 to 255 band.
    const bool high = row.exact >= 0;
    const bool maxSide = high ? max >= min : max < min;
    const KeptLine& at = maxSide && facts.max.number != 0 ? facts.max : facts.min;
    findings.Add(MakeFinding(
        Code::kWrap, at.View(), kNumberValueColumn,
        std::string("entries wrap modulo 256 from address ") + std::to_string(adr) +
            std::string(": its exact value ") + General10(row.exact) +
            std::string(" gives entry ") + std::to_string(row.entry) +
            (high ? " (values of 255.5 or more wrap)" : " (values of -1 or less wrap)")));
  }
}

// A UTF-16 file kept whole: its fix writes it as UTF-8, every byte replaced.
void AddUtf16Fix(const Utf16Copy& utf16, FindingList& findings) {
  std::string text;
  for (Finding& finding : findings.Kept()) {
    // The code is compared first, so the conversion is tried only for a UTF-16 finding. If it
    // fails, the finding stays without this edit. The assignment discards any edits the finding
    // had, since one that spans the whole file would overlap them.
    if (finding.code == Code::kUtf16 && utf16.GetUtf8(text)) {
      finding.edits = {{0, utf16.size(), text}};
    }
  }
}

}  // namespace

// Judges by prediction, not by basis: a file that zp5 cannot open counts as a failed run even if
// the second run, which assumes it can, ends well.
int CheckResult::Status() const {
  if (unreadable) {
    return kCheckUnreadable;
  }
  // A run of zp5 that fails is a finding, whatever is silenced.
  return findings.HasErrorOrWarning() || prediction.status != kStatusDone ? kCheckFindings
                                                                          : kCheckClean;
}

CheckResult CheckConfiguration(CheckInput& input, std::string_view fileName, bool repeatsInBulk) {
  CheckResult result;
  // The lines are told by the run that opens the file: the first, or where
  // zp5 cannot open it, the second.
  const std::size_t slash = fileName.find_last_of("/\\");
  LoneCrs crs;
  Utf16Copy utf16;
  TapInput tapped(input, crs, utf16);
  LineChecker lines(result.findings,
                    slash == std::string_view::npos ? fileName : fileName.substr(slash + 1), crs);
  if (!repeatsInBulk) {
    lines.TellRepeatsOneByOne();
  }
  result.prediction = PredictRun(tapped, false, lines);
  if (result.prediction.readFailed) {
    result.unreadable = true;
    return result;
  }
  // Where zp5 cannot open the file it stops at once; what the rest of the
  // file says is still worth telling, from a run that opens it.
  const bool opens = result.prediction.opensConfig;
  result.basis = opens ? result.prediction : PredictRun(tapped, true, lines);
  if (result.basis.readFailed) {
    result.unreadable = true;
    return result;
  }
  result.facts = lines.facts();
  if (!opens) {
    result.findings.Add(MakeFinding(Code::kConfigNotWritable, WholeFile(result.facts), 1,
                                    std::string("zp5 opens its configuration for reading and "
                                                "writing, and this user cannot: zp5 prints \"") +
                                        std::string(kCannotOpenUtf8) + IniFileName +
                                        "\" and ends with status " +
                                        std::to_string(kStatusNoOutFile),
                                    "run zp5 on a writable copy"));
  }
  AddOutputFindings(result.basis, result.facts, input, result.findings);
  AddRangeFindings(result.basis, result.facts, result.findings);
  KeepFixesThatChangeTheKeyRead(result.facts, result.findings);
  for (Finding& finding : result.findings.Kept()) {
    if (finding.code == Code::kCtrlZ && !finding.edits.empty() &&
        !CtrlZFixIsCertain(input, finding.edits[0].offset,
                           finding.column == 1 ? std::string() : finding.shown)) {
      finding.edits.clear();
      finding.fix += " (not done for you: the bytes after it were never read, nor checked)";
    }
  }
  if (result.basis.status == kStatusDone && lines.cText().End()) {
    AddCTextFindings(lines.cText(), result.facts.leaderLines, result.basis.output, input,
                     result.findings);
  }
  ResolveEdits(result.findings, crs);
  AddUtf16Fix(utf16, result.findings);
  return result;
}

}  // namespace zp5::check
