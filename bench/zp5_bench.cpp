// Benchmarks of zp5's hot paths: the 256 rows with their number texts, the
// number parser on short and very long values, and whole runs over a large
// configuration held in memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "dos_text.h"
#include "driver.h"
#include "extended.h"
#include "memory_host.h"
#include "number_parse.h"
#include "number_text.h"
#include "program_state.h"
#include "table_rows.h"

namespace zp5 {
namespace {

// `perIteration` units for every iteration run so far.
int64_t Total(const benchmark::State& state, std::size_t perIteration) {
  return state.iterations() * static_cast<int64_t>(perIteration);
}

// Ranges of the table: the README's example, a step with many digits, and
// ends so far from 1 that every text takes the exponent form. The last one
// only for the texts: its entries lie beyond 64 bits, which stops a run.
struct Range {
  const char* name;
  double maxValue;
  double minValue;
};
const Range kRanges[] = {
    {"pwm 0..100", 100.0, 0.0},          {"thirds -1/3..2/3", 2.0 / 3, -1.0 / 3},
    {"tiny 0..1e-20", 1e-20, 0.0},       {"large 0..1e18", 1e18, 0.0},
    {"huge 1e300..1e301", 1e301, 1e300},
};
constexpr int kTableRanges = 4;  // the ranges a whole table can be made of

// The rows alone, written through the output stream into memory.
void BM_TableRows(benchmark::State& state) {
  const Range& range = kRanges[state.range(0)];
  state.SetLabel(range.name);
  MemoryFiles files;
  files.ini = "";
  MemoryHost host(files);
  std::size_t bytes = 0;
  for (auto _ : state) {
    ResetProgramState(host);
    CreateDosTextOut(fo, "t.c", IniFileName);
    maxZP5 = range.maxValue;
    minZP5 = range.minValue;
    if (PutOutTableRows() == 0) {
      state.SkipWithError("the rows stopped");
      break;
    }
    CloseDosTextOut(fo);
    bytes += files.out.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["rows"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTableRows,
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TableRows)->DenseRange(0, kTableRanges - 1);

// The exact values of one table, as the rows compute them.
std::vector<double> GetTableValues(const Range& range) {
  std::vector<double> values;
  const double increment = GetIncrement(range.maxValue, range.minValue);
  for (int16_t adr = 0; adr < kTableRows; ++adr) {
    values.push_back(GetFloatZP5(adr, increment, range.minValue));
  }
  return values;
}

// The 10-digit general text alone, over the values of one table.
void BM_General10Text(benchmark::State& state) {
  const Range& range = kRanges[state.range(0)];
  state.SetLabel(range.name);
  const std::vector<double> values = GetTableValues(range);
  char text[kNumberTextSize];
  for (auto _ : state) {
    for (const double x : values) {
      benchmark::DoNotOptimize(GetGeneral10Text(x, text));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(Total(state, values.size()));
}
BENCHMARK(BM_General10Text)->DenseRange(0, static_cast<int>(std::size(kRanges)) - 1);

// The exact values alone: the 64-bit-significand sum and its rounding.
void BM_FloatZP5(benchmark::State& state) {
  const double increment = GetIncrement(100.0, 0.0);
  for (auto _ : state) {
    for (int16_t adr = 0; adr < kTableRows; ++adr) {
      benchmark::DoNotOptimize(GetFloatZP5(adr, increment, 0.0));
    }
  }
  state.SetItemsProcessed(state.iterations() * kTableRows);
}
BENCHMARK(BM_FloatZP5);

void ParseEach(benchmark::State& state, const std::vector<std::string>& texts) {
  const std::size_t bytes =
      std::accumulate(texts.begin(), texts.end(), std::size_t{0},
                      [](std::size_t sum, const std::string& text) { return sum + text.size(); });
  for (auto _ : state) {
    for (const std::string& text : texts) {
      double value = 0.0;
      benchmark::DoNotOptimize(GetNumberValue(text, value));
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetBytesProcessed(Total(state, bytes));
  state.SetItemsProcessed(Total(state, texts.size()));
}

// Values as configurations write them, line break included.
void BM_ParseShort(benchmark::State& state) {
  ParseEach(state, {"100\n", "0\n", "-2.5e1\n", " 3.14159265358979323846\n", "+INF\n", "1e-300\n",
                    "255.5\n", "0.390625\n"});
}
BENCHMARK(BM_ParseShort);

// A million digits: beyond the 18th they are only counted.
void BM_ParseLong(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  std::string digits(length, '7');
  digits[1] = '.';
  std::string zeros = "0." + std::string(length, '0') + "1e+1000000";
  ParseEach(state, {digits, zeros});
}
BENCHMARK(BM_ParseLong)->Arg(1 << 10)->Arg(1 << 20);

// A configuration of `lines` short lines on each side of the keys, almost
// all "CString=" lines, with every line ending in `lineEnd`.
std::string MakeLargeConfiguration(std::size_t lines, std::string_view lineEnd) {
  std::string ini;
  auto line = [&](std::string_view text) {
    ini += text;
    ini += lineEnd;
  };
  line("OutFile=t.c");
  for (std::size_t i = 0; i < lines; ++i) {
    line(i % 16 == 0 ? "; a comment the scans skip" : "CString=  0x00, 0x01, 0x02, 0x03,");
  }
  line("maxZP5=100");
  line("minZP5=0");
  for (std::size_t i = 0; i < lines; ++i) {
    line("CString=/* trailer */");
  }
  return ini;
}

// How a run reads the configuration held in memory.
enum ReadMode : int {
  kChunks = 0,  // in chunks of the stream buffer's size, as a file is read
  kSmall = 1,   // in pieces of 4 KiB, as a pipe may give it
};

// Whole runs in memory: three scans, the rows, and the copying of the lines.
// Arguments: line ends (0: LF, 1: CR LF) and the ReadMode.
// One whole run over `files` per iteration; the bytes read are the rate.
void RunEachIteration(benchmark::State& state, MemoryFiles& files) {
  for (auto _ : state) {
    if (RunZP5InMemory(files) != kStatusDone) {
      state.SkipWithError("the run failed");
      break;
    }
  }
  state.SetBytesProcessed(Total(state, files.ini->size()));
}

void BM_RunLargeConfiguration(benchmark::State& state) {
  const bool crlf = state.range(0) != 0;
  const bool chunks = state.range(1) == kChunks;
  state.SetLabel(std::string(crlf ? "CR LF" : "LF") + (chunks ? ", in chunks" : ", 4 KiB pieces"));
  MemoryFiles files;
  files.ini = MakeLargeConfiguration(std::size_t{1} << 19, crlf ? "\r\n" : "\n");
  files.iniPiece = chunks ? kStreamBufferSize : std::size_t{4096};
  RunEachIteration(state, files);
}
BENCHMARK(BM_RunLargeConfiguration)
    ->ArgsProduct({{0, 1}, {kChunks, kSmall}})
    ->Unit(benchmark::kMillisecond);

// One "CString=" line of 64 MiB, copied chunk by chunk as it arrives.
void BM_RunOneLongLine(benchmark::State& state) {
  MemoryFiles files;
  files.ini = "OutFile=t.c\nCString=" + std::string(std::size_t{64} << 20, 'x') +
              "\nmaxZP5=100\nminZP5=0\n";
  files.iniPiece = kStreamBufferSize;
  RunEachIteration(state, files);
}
BENCHMARK(BM_RunOneLongLine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zp5

BENCHMARK_MAIN();
