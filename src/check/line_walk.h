// The walk over the configuration's lines: the same line reader and key
// test as zp5's scans, and at each line what zp5 does there that a user
// would not expect.
#ifndef ZP5_CHECK_LINE_WALK_H
#define ZP5_CHECK_LINE_WALK_H

#include <cstdint>
#include <string>

#include "check/findings.h"
#include "check/prediction.h"

namespace zp5::check {

/// A line the findings about the range point at, kept from the walk.
struct KeptLine {
  uint64_t number = 0;  ///< 0: there is no such line
  std::string held;
  bool cut = false;
  LineView View() const { return {number, held, cut}; }
};

/// What the walk learnt of the configuration's lines.
struct LineFacts {
  uint64_t lines = 0;
  bool anyOutFile = false;
  bool anyMin = false;
  KeptLine outFile;  ///< the first "OutFile=" line
  KeptLine max;      ///< the "maxZP5=" line that counts: the last before the first "minZP5="
  KeptLine min;      ///< the first "minZP5=" line
  uint64_t leaderLines = 0;   ///< "CString=" lines before the first "minZP5="
  uint64_t trailerLines = 0;  ///< and after it
  bool readFailed = false;
};

/// Reads the configuration through `host` line by line and adds the
/// findings of its lines (every code that one line shows) to `findings`,
/// and the allow-comments' codes.
LineFacts WalkLines(PredictionHost& host, FindingList& findings);

}  // namespace zp5::check

#endif  // ZP5_CHECK_LINE_WALK_H
