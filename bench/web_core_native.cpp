// The playground's entry point, web/zp5_web.cpp, compiled natively and timed
// over configuration files: the baseline bench/web_core holds the
// WebAssembly build to. bench/web_core.mjs does the same under Node, with the
// same warm-up, samples and output, so that the two can be compared line by
// line.
//
//   zp5_web_core_native [--samples N] FILE...
//
// Prints one line a file: its name, zp5's exit status, the output's size,
// a hash of every part of the result (status, output, name, console,
// zp5-check's JSON, explanation and plot) and the median time of one call
// of zp5_web_run in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
int zp5_web_run(const char* ini, std::size_t size);
int zp5_web_wrote_output();
const char* zp5_web_part(int part);
std::size_t zp5_web_part_size(int part);
}

namespace {

constexpr int kPartCount = 7;      // the parts zp5_web_part numbers
constexpr double kSampleMs = 20;   // a sample repeats the call for at least this long
constexpr double kWarmUpMs = 200;  // calls made before the samples

double NowMs() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// FNV-1a over 32 bits, as bench/web_core.mjs computes it.
uint32_t Hash(uint32_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
  }
  return hash;
}

uint32_t HashOfLastRun(int status) {
  char text[64];
  std::snprintf(text, sizeof text, "%d %d", status, zp5_web_wrote_output());
  uint32_t hash = Hash(2166136261U, text);
  for (int part = 0; part < kPartCount; ++part) {
    std::snprintf(text, sizeof text, " %zu ", zp5_web_part_size(part));
    hash = Hash(hash, text);
    hash = Hash(hash, std::string_view(zp5_web_part(part), zp5_web_part_size(part)));
  }
  return hash;
}

bool ReadFile(const std::string& name, std::string& bytes) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.append(buffer, got);
  }
  const bool read = std::ferror(file) == 0;
  std::fclose(file);
  return read;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int samples = 5;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--samples" && i + 1 < argc) {
      samples = std::atoi(argv[++i]);
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty() || samples < 1) {
    std::fputs("usage: zp5_web_core_native [--samples N] FILE...\n", stderr);
    return 2;
  }
  for (const std::string& name : files) {
    std::string bytes;
    if (!ReadFile(name, bytes)) {
      std::fprintf(stderr, "cannot read %s\n", name.c_str());
      return 2;
    }
    // One call to see its cost, then the warm-up, then the samples.
    double start = NowMs();
    const int status = zp5_web_run(bytes.data(), bytes.size());
    const double once = std::max(NowMs() - start, 1e-4);
    const uint32_t hash = HashOfLastRun(status);
    const std::size_t outSize = zp5_web_part_size(0);
    const int calls = std::max(1, static_cast<int>(kSampleMs / once));
    for (double warm = NowMs(); NowMs() - warm < kWarmUpMs;) {
      zp5_web_run(bytes.data(), bytes.size());
    }
    std::vector<double> times;
    for (int s = 0; s < samples; ++s) {
      start = NowMs();
      for (int c = 0; c < calls; ++c) {
        zp5_web_run(bytes.data(), bytes.size());
      }
      times.push_back((NowMs() - start) / calls);
    }
    std::printf("%s %d %zu %08x %.4f\n", name.c_str(), status, outSize, hash, Median(times));
  }
  return 0;
}
