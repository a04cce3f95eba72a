// The findings about one number value ("maxZP5=", "minZP5="): as the run's
// own number scanner reads it, part by part, and as the run converts it.
#ifndef ZP5_CHECK_NUMBER_FINDINGS_H
#define ZP5_CHECK_NUMBER_FINDINGS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "check/findings.h"
#include "number_parse.h"
#include "number_stream.h"

namespace zp5::check {

/// The number of one value line, followed as its parts arrive.
class NumberScan {
 public:
  /// Starts the value of a line whose value begins at `valueColumn`.
  void Start(uint64_t valueColumn);
  /// The value's next bytes (its line break included, CR bytes dropped),
  /// with the run's scanner after it took them.
  void Put(std::string_view part, const NumberStream& scanner);
  /// The number as the run scanned and converted it.
  void Take(const DecimalNumber& scanned, const NumberValue& converted);
  /// Ends the value and adds its findings about `line`.
  void End(const LineView& line, FindingList& findings);

 private:
  void FindTrailing(std::string_view part, std::size_t partOffset, std::size_t numberEnd);

  bool ended_ = false;  ///< the scanner had ended the number before the value ended
  DecimalNumber scanned_;
  NumberValue converted_;
  uint64_t valueColumn_ = 0;
  std::size_t size_ = 0;  ///< bytes of the value so far
  std::string start_;     ///< the value's first bytes, for messages
  bool trailingFound_ = false;
  std::size_t trailingAt_ = 0;  ///< offset in the value of the first byte after the number
  std::string trailing_;        ///< that byte and a few after it
};

}  // namespace zp5::check

#endif  // ZP5_CHECK_NUMBER_FINDINGS_H
