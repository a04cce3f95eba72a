// The check of one configuration: the prediction of zp5's run, the lines
// that run tells, and the findings both give.
#ifndef ZP5_CHECK_CHECK_H
#define ZP5_CHECK_CHECK_H

#include "check/check_input.h"
#include "check/findings.h"
#include "check/line_checker.h"
#include "check/prediction.h"

namespace zp5::check {

/// zp5-check's exit statuses.
enum CheckStatus : int {
  kCheckClean = 0,       ///< no error and no warning shown (notes allowed)
  kCheckFindings = 1,    ///< at least one error or warning shown, or zp5's run would fail
  kCheckUnreadable = 2,  ///< a file could not be read, or bad usage
};

struct CheckResult {
  bool unreadable = false;  ///< the configuration could not be read: nothing else is known
  Prediction prediction;    ///< what zp5 does with the file as it stands
  /// The same, or where zp5 cannot open the file for updating, what it does
  /// once it can: the findings about the output and the range come from it.
  Prediction basis;
  LineFacts facts;
  FindingList findings;
  int Status() const;
};

/// Checks the configuration `input` reads; only reads it.
/// `fileName` is the name the configuration goes by (its folder's part is
/// dropped): an output of the same name but for letter case is told.
/// `repeatsInBulk` false tells every repeated line by its own events: the
/// same result, slower.
CheckResult CheckConfiguration(CheckInput& input, std::string_view fileName = "zp5.ini",
                               bool repeatsInBulk = true);

}  // namespace zp5::check

#endif  // ZP5_CHECK_CHECK_H
