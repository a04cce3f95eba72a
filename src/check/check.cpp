// The findings that the prediction gives, beside those of the lines.
#include "check/check.h"

#include <cmath>
#include <string>

#include "config_scans.h"
#include "console.h"
#include "driver.h"
#include "program_state.h"

namespace zp5::check {

namespace {

constexpr uint64_t kNumberValueColumn = kMaxKey.size() + 1;  // as for "minZP5="

void AddOutputFindings(const Prediction& run, const LineFacts& facts, FindingList& findings) {
  if (!facts.anyOutFile) {
    findings.Add(MakeFinding(Code::kNoOutfile, {}, 0,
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
  }
}

void AddRangeFindings(const Prediction& prediction, const LineFacts& facts, FindingList& findings) {
  if (!facts.anyMin) {
    findings.Add(MakeFinding(Code::kNoMinzp5, {}, 0,
                             "no \"minZP5=\" line: zp5 writes only the leader lines, prints \"" +
                                 std::string(kCheckParameters) + "\" and ends with status " +
                                 std::to_string(kStatusBadRange),
                             "add a line 'minZP5=NUMBER' after the \"maxZP5=\" line"));
    return;
  }
  if (facts.max.number == 0) {
    findings.Add(MakeFinding(
        Code::kNoMaxzp5, facts.min.View(), 1,
        "no \"maxZP5=\" line before this first \"minZP5=\" line: the upper "
        "end is 0",
        std::string("add a line 'maxZP5=NUMBER' before line ") + std::to_string(facts.min.number)));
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

}  // namespace

int CheckResult::Status() const {
  if (unreadable) {
    return kCheckUnreadable;
  }
  return findings.HasErrorOrWarning() ? kCheckFindings : kCheckClean;
}

CheckResult CheckConfiguration(CheckInput& input) {
  CheckResult result;
  // The lines are told by the run that opens the file: the first, or where
  // zp5 cannot open it, the second.
  LineChecker lines(result.findings);
  result.prediction = PredictRun(input, false, lines);
  if (result.prediction.readFailed) {
    result.unreadable = true;
    return result;
  }
  // Where zp5 cannot open the file it stops at once; what the rest of the
  // file says is still worth telling, from a run that opens it.
  const bool opens = result.prediction.opensConfig;
  if (!opens) {
    result.findings.Add(MakeFinding(Code::kConfigNotWritable, {}, 0,
                                    std::string("zp5 opens its configuration for reading and "
                                                "writing, and this user cannot: zp5 prints \"") +
                                        std::string(kCannotOpenUtf8) + IniFileName +
                                        "\" and ends with status " +
                                        std::to_string(kStatusNoOutFile),
                                    "run zp5 on a writable copy"));
  }
  result.basis = opens ? result.prediction : PredictRun(input, true, lines);
  if (result.basis.readFailed) {
    result.unreadable = true;
    return result;
  }
  result.facts = lines.facts();
  AddOutputFindings(result.basis, result.facts, result.findings);
  AddRangeFindings(result.basis, result.facts, result.findings);
  return result;
}

}  // namespace zp5::check
