// The findings about one number value ("maxZP5=", "minZP5="): read by the
// core's own number scanner as the value arrives, in parts of any size, and
// converted by the core's own conversion.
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
  /// Starts the value of a line whose value begins at `valueColumn`.
  void Start(uint64_t valueColumn);
  /// The value's next bytes (its line break included, CR bytes dropped).
  void Put(std::string_view part);
  /// Ends the value and adds its findings about `line`.
  void End(const LineView& line, FindingList& findings);

 private:
  void FindTrailing(std::string_view part, std::size_t partOffset);

  NumberStream stream_;
  uint64_t valueColumn_ = 0;
  std::size_t size_ = 0;  ///< bytes of the value so far
  std::string start_;     ///< the value's first bytes, for messages
  bool trailingFound_ = false;
  std::size_t trailingAt_ = 0;  ///< offset in the value of the first byte after the number
  std::string trailing_;        ///< that byte and a few after it
};

}  // namespace zp5::check

#endif  // ZP5_CHECK_NUMBER_FINDINGS_H
