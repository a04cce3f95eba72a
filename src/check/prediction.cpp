// The recording host and the run on it.
#include "check/prediction.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "driver.h"
#include "extended.h"
#include "program_state.h"

namespace zp5::check {

namespace {

// zp5 writes two messages at most; anything more is kept out of memory.
constexpr std::size_t kMessagesKept = 8;

// How many times the entries have wrapped at `row`: 0 for exact values from
// 0 to below 255.5, 1 from 255.5 to below 511.5 (where the entry passes 255
// to 0 once more), -1 from -1 to -256, and so on. The entry is the value
// before its wraps, t or t + 1 (t the exact value truncated), modulo 256.
int64_t GetWrapCount(const PredictedRow& row) {
  const auto truncated = static_cast<int64_t>(row.exact);
  const auto low8 = static_cast<uint8_t>(static_cast<uint64_t>(truncated) & 0xff);
  const int64_t roundedUp = row.entry != low8 ? 1 : 0;
  return (truncated + roundedUp) >> 8;  // floor division by 256
}

// The LF bytes among `size` bytes, eight at a time: the bytes that equal LF
// are the zero bytes of the word XOR LF, found exactly by the carry-free
// zero-byte test.
uint64_t CountLineBreaks(const char* bytes, std::size_t size) {
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7f;
  constexpr uint64_t kLineBreaks = 0x0a0a0a0a0a0a0a0a;
  uint64_t count = 0;
  std::size_t i = 0;
  for (; i + sizeof(uint64_t) <= size; i += sizeof(uint64_t)) {
    uint64_t word = 0;
    std::memcpy(&word, bytes + i, sizeof word);
    const uint64_t x = word ^ kLineBreaks;
    count += static_cast<uint64_t>(std::popcount(~(((x & kLow7) + kLow7) | x | kLow7)));
  }
  for (; i < size; ++i) {
    count += bytes[i] == '\n' ? 1 : 0;
  }
  return count;
}

}  // namespace

bool PredictionHost::OpenInput(const char* /*name*/) {
  CloseInput();
  if (!assumeWritable_ && !input_.OpensForUpdate()) {
    prediction_.opensConfig = false;
    return false;
  }
  inputOpen_ = input_.Open();
  if (!inputOpen_) {
    prediction_.readFailed = true;
  }
  return inputOpen_;
}

ReadResult PredictionHost::ReadInput(char* buffer, std::size_t size) {
  const ReadResult read = input_.Read(buffer, size);
  lastReadSize_ = read.status == ReadStatus::kData ? read.size : 0;
  if (read.status == ReadStatus::kFailed) {
    prediction_.readFailed = true;
  }
  return read;
}

void PredictionHost::CloseInput() {
  if (inputOpen_) {
    input_.Close();
  }
  inputOpen_ = false;
}

bool PredictionHost::CreateOutput(const std::string& name, const char* /*protectedName*/) {
  prediction_.outputProbe = input_.ProbeOutput(name);
  // A FIFO is predicted as one that no program reads: the explanation says so.
  prediction_.outputCreated = prediction_.outputProbe == OutputProbe::kOpens;
  return prediction_.outputCreated;
}

bool PredictionHost::WriteOutput(const char* bytes, std::size_t size) {
  prediction_.outputLineBreaks += CountLineBreaks(bytes, size);
  prediction_.outputBytes += size;
  if (size != 0) {
    prediction_.outputEndsInLineBreak = bytes[size - 1] == '\n';
  }
  return true;
}

void PredictionHost::WriteToConsole(ConsoleStream stream, std::string_view text) {
  if (prediction_.messages.size() < kMessagesKept) {
    prediction_.messages.push_back({stream, std::string(text)});
  }
}

void PredictRows(Prediction& prediction) {
  prediction.rowCount = 0;
  prediction.wraps.clear();
  if (!prediction.rangeRead || !std::isfinite(prediction.maxZP5) ||
      !std::isfinite(prediction.minZP5)) {
    return;
  }
  prediction.step = GetIncrement(prediction.maxZP5, prediction.minZP5);
  const Extended step = ToExtended(prediction.step);
  const Extended minimum = ToExtended(prediction.minZP5);
  int64_t wrapsBefore = 0;
  for (int16_t adr = 0; adr < kTableRows; ++adr) {
    PredictedRow& row = prediction.rows[static_cast<std::size_t>(adr)];
    row.exact = GetFloatZP5(adr, step, minimum);
    if (!GetIntZP5(row.exact, row.entry)) {
      return;  // the Domain stop: no row from here on
    }
    ++prediction.rowCount;
    const int64_t wraps = GetWrapCount(row);
    if (wraps != wrapsBefore) {
      prediction.wraps.push_back(adr);
    }
    wrapsBefore = wraps;
    prediction.lowestEntry = adr == 0 ? row.entry : std::min(prediction.lowestEntry, row.entry);
    prediction.highestEntry = adr == 0 ? row.entry : std::max(prediction.highestEntry, row.entry);
  }
}

Prediction PredictRun(CheckInput& input, bool assumeWritable) {
  Prediction prediction;
  {
    PredictionHost host(input, prediction, assumeWritable);
    prediction.status = RunZP5(host);
    host.CloseInput();
  }
  // What the run left in the program state.
  prediction.nameRead =
      prediction.opensConfig && !prediction.readFailed && (prediction.status != kStatusNoOutFile);
  prediction.output = OutFileName;
  prediction.stop = FpuStatus;
  prediction.rangeRead = prediction.status == kStatusDone || FpuStatus == FpuStop::kDomain;
  prediction.maxZP5 = maxZP5;
  prediction.minZP5 = minZP5;
  PredictRows(prediction);
  return prediction;
}

}  // namespace zp5::check
