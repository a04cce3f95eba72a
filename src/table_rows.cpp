// Increment, the entries and their rows.
#include "table_rows.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "compiler.h"
#include "extended.h"
#include "number_text.h"
#include "program_state.h"

namespace zp5 {

namespace {

constexpr double kRoundingThreshold = 0.5;          // a fraction of .5 or more rounds up
constexpr double kTwoTo63 = 9223372036854775808.0;  // the 64-bit integer range ends here
constexpr int16_t kLastAdr = kTableRows - 1;

// Writes one row for Adr, IntZP5 and FloatZP5.
void PutOutRow() {
  char row[3 * kNumberTextSize];
  char* p = row;
  p = std::copy_n("   ", 3, p);
  p += GetDecimalText(IntZP5, p);
  if (Adr != kLastAdr) {
    *p++ = ',';
  }
  p = std::copy_n("\t/* ", 4, p);
  p += GetGeneral10Text(FloatZP5, p);
  p = std::copy_n("\t*/\n", 4, p);
  Out(std::string_view(row, static_cast<std::size_t>(p - row)));
}

// Tells the listener of the row just written.
ZP5_NOINLINE void TellRow() {
  Listener->OnRow({Adr, FloatZP5, IntZP5, GetWrapCount(FloatZP5, IntZP5)});
}

}  // namespace

int64_t GetWrapCount(double x, uint8_t entry) {
  const auto truncated = static_cast<int64_t>(x);
  const auto low8 = static_cast<uint8_t>(static_cast<uint64_t>(truncated) & 0xff);
  const int64_t roundedUp = entry != low8 ? 1 : 0;
  return (truncated + roundedUp) >> 8;  // floor division by 256
}

bool GetIntZP5(double x, uint8_t& entry) {
  // Exact comparisons with powers of two; the truncation below is exact too.
  if (!(x >= -kTwoTo63 && x < kTwoTo63)) {
    return false;
  }
  const auto truncated = static_cast<int64_t>(x);
  const auto low8 = static_cast<uint8_t>(static_cast<uint64_t>(truncated) & 0xff);
  // x - low8 >= 0.5, without the rounding a double subtraction could bring.
  // low8 + 0.5 needs 9 bits, and x is a stored double, so the sum and the
  // comparison are exact in any precision the host evaluates doubles in
  // (the x87 unit's 64 bits included).
  const bool roundsUp = x >= static_cast<double>(low8) + kRoundingThreshold;
  entry = static_cast<uint8_t>(low8 + (roundsUp ? 1 : 0));
  return true;
}

uint8_t PutOutTableRows() {
  if (!std::isfinite(maxZP5) || !std::isfinite(minZP5)) {
    // inf - inf, 0 * inf, or a NaN reaching the truncation: all invalid.
    FpuStatus = FpuStop::kDomain;
    return 0;
  }
  Increment = GetIncrement(maxZP5, minZP5);
  const Extended step = ToExtended(Increment);
  const Extended minimum = ToExtended(minZP5);
  if (Listener != nullptr) {
    Listener->OnTable({maxZP5, minZP5, Increment});
  }
  for (Adr = 0; Adr <= kLastAdr; ++Adr) {
    FloatZP5 = GetFloatZP5(Adr, step, minimum);
    if (!GetIntZP5(FloatZP5, IntZP5)) {
      FpuStatus = FpuStop::kDomain;
      return 0;
    }
    PutOutRow();
    if (Listener != nullptr) {
      TellRow();
    }
  }
  return 1;
}

}  // namespace zp5
