// The table: 256 entries spread linearly from minZP5, each rounded half up
// and kept modulo 256, one row of text each.
#ifndef ZP5_TABLE_ROWS_H
#define ZP5_TABLE_ROWS_H

#include <cstdint>

namespace zp5 {

inline constexpr int kTableRows = 256;

/// The table entry for the exact value `x`: x truncated toward zero to 64
/// bits, kept modulo 256, plus 1 (modulo 256) when x minus that 8-bit value
/// is 0.5 or more. Returns false, the Domain stop, when x is a NaN, at least
/// 2^63 or below -2^63.
/// 2.5 -> 3, 255.49 -> 255, 255.5 -> 0, 300 -> 45, -0.3 -> 0, -1.7 -> 255.
bool GetIntZP5(double x, uint8_t& entry);

/// How many times the entries have wrapped at a row of exact value `x` and
/// entry `entry` (GetIntZP5): the value before its wraps is x truncated, or
/// that plus 1 where the entry rounded up, and every 256 of it is one wrap
/// (floor division: -1 for -1 down to -256). 255.49 -> 0, 255.5 -> 1,
/// -0.3 -> 0, -1.7 -> -1.
int64_t GetWrapCount(double x, uint8_t entry);

/// Computes Increment and writes the 256 rows through Out:
/// "   <entry>,\t/* <exact value>\t*/\n", without the comma on the last row.
/// Returns 1, or 0 after setting FpuStatus to kDomain; rows from the failing
/// one on are not written. An end that is infinite or a NaN stops before the
/// first row.
uint8_t PutOutTableRows();

}  // namespace zp5

#endif  // ZP5_TABLE_ROWS_H
