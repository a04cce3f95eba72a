// The findings about one number value ("maxZP5=", "minZP5="): read by the
// core's own number scanner as the value arrives, in parts of any size.
#ifndef ZP5_CHECK_NUMBER_FINDINGS_H
#define ZP5_CHECK_NUMBER_FINDINGS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "check/findings.h"
#include "number_stream.h"

namespace zp5::check {

/// The number of one value line, scanned as its parts arrive.
class NumberScan {
 public:
  /// Starts the value of a line whose key ends before `valueColumn`.
  void Start(uint64_t valueColumn);
  /// The value's next bytes (its line break included, CR bytes dropped).
  void Put(std::string_view part);
  /// Ends the value and adds its findings about `line`. Returns false on
  /// the Overflow stop; `value` is then left alone.
  bool End(const LineView& line, FindingList& findings, double& value);

 private:
  NumberStream stream_;
  uint64_t valueColumn_ = 0;
  std::string start_;  ///< the value's first bytes, for messages
};

}  // namespace zp5::check

#endif  // ZP5_CHECK_NUMBER_FINDINGS_H
