// The recording host and the run on it.
#include "check/prediction.h"

#include <algorithm>
#include <cmath>

#include "compiler.h"
#include "cpu_features.h"
#include "driver.h"
#include "program_state.h"

#ifdef ZP5_HAVE_SSE2
#include <emmintrin.h>
#endif
#ifdef ZP5_HAVE_WASM_SIMD
#include <wasm_simd128.h>

#include <bit>
#endif

namespace zp5::check {

namespace {

// zp5 writes two messages at most; anything more is kept out of memory.
constexpr std::size_t kMessagesKept = 8;

// The LF bytes among `size` bytes: in 16-byte steps where the processor has
// SSE2, one bit a match, each bit counted (a table's lines are long: most
// steps hold none or one), and in WebAssembly SIMD steps of 16 bytes; the
// rest one byte at a time. (memchr, called once per line, cost a table's
// run 2 % more.)
uint64_t CountLineBreaks(const char* bytes, std::size_t size) {
  uint64_t count = 0;
  std::size_t at = 0;
#ifdef ZP5_HAVE_SSE2
  const __m128i newline = _mm_set1_epi8('\n');
  for (; size - at >= 16; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, newline)));
         bits != 0; bits &= bits - 1) {
      ++count;
    }
  }
#elif defined(ZP5_HAVE_WASM_SIMD)
  const v128_t newline = wasm_i8x16_splat('\n');
  for (; size - at >= 16; at += 16) {
    const v128_t block = wasm_v128_load(bytes + at);
    count +=
        static_cast<uint64_t>(std::popcount(wasm_i8x16_bitmask(wasm_i8x16_eq(block, newline))));
  }
#endif
  for (; at < size; ++at) {
    count += bytes[at] == '\n' ? 1 : 0;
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

void RowRecorder::OnTable(const TableStart& table) { prediction_->step = table.increment; }

namespace {

// Apart from OnRow, which then needs no stack frame: few rows wrap.
ZP5_NOINLINE void AddWrap(Prediction& p, int address) { p.wraps.push_back(address); }

}  // namespace

void RowRecorder::OnRow(const RowSeen& row) {
  Prediction& p = *prediction_;
  const auto adr = static_cast<std::size_t>(row.address);
  p.rows[adr] = {row.exact, row.entry};
  p.rowCount = row.address + 1;
  if (row.wraps != (adr == 0 ? 0 : wrapsBefore_)) {
    AddWrap(p, row.address);
  }
  wrapsBefore_ = row.wraps;
  p.lowestEntry = adr == 0 ? row.entry : std::min(p.lowestEntry, row.entry);
  p.highestEntry = adr == 0 ? row.entry : std::max(p.highestEntry, row.entry);
}

Prediction PredictRun(CheckInput& input, bool assumeWritable, RowRecorder& listener) {
  Prediction prediction;
  listener.RecordInto(prediction);
  PredictionHost host(input, prediction, assumeWritable);
  const RunResult run = RunZP5(host, &listener);
  host.CloseInput();
  prediction.status = run.status;
  prediction.nameRead = run.nameRead;
  prediction.output = run.outFileName;
  prediction.stop = run.fpuStatus;
  prediction.rangeRead = run.rangeRead;
  prediction.maxZP5 = run.maxZP5;
  prediction.minZP5 = run.minZP5;
  return prediction;
}

Prediction PredictRun(CheckInput& input, bool assumeWritable) {
  RowRecorder rows;
  return PredictRun(input, assumeWritable, rows);
}

}  // namespace zp5::check
