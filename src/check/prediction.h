// The prediction: the real run of zp5 (RunZP5) on a host of zp5-check's
// own, which reads the configuration read-only as it streams and records
// what zp5 would write instead of writing it, with a listener that records
// the rows the run computes.
#ifndef ZP5_CHECK_PREDICTION_H
#define ZP5_CHECK_PREDICTION_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_input.h"
#include "host.h"
#include "program_state.h"
#include "run_events.h"
#include "table_rows.h"

namespace zp5::check {

struct PredictedMessage {
  ConsoleStream stream = ConsoleStream::kStdout;
  std::string text;  ///< as zp5 writes it on this host, in UTF-8
};

/// One row as zp5 computes it: the exact value and the entry written for it.
struct PredictedRow {
  double exact = 0.0;
  uint8_t entry = 0;
};

/// What a run of zp5 on the configuration would do.
struct Prediction {
  int status = 0;
  std::vector<PredictedMessage> messages;  ///< in the order zp5 writes them (two at most)
  bool opensConfig = true;                 ///< zp5 can open the configuration for updating
  bool nameRead = false;                   ///< the first scan found an "OutFile=" line
  std::string output;                      ///< its value: the output name
  bool outputCreated = false;
  OutputProbe outputProbe = OutputProbe::kOpens;  ///< what became of the creation, if tried
  uint64_t outputLineBreaks = 0;                  ///< line breaks written to the output
  uint64_t outputBytes = 0;
  bool outputEndsInLineBreak = false;
  FpuStop stop = FpuStop::kNone;  ///< the floating-point stop, if any
  bool rangeRead = false;         ///< "minZP5=" was read and the header comment written
  double maxZP5 = 0.0;
  double minZP5 = 0.0;
  /// Rows computed, 0 to 256: fewer when a row stops the run (Domain).
  int rowCount = 0;
  double step = 0.0;
  std::array<PredictedRow, kTableRows> rows{};
  uint8_t lowestEntry = 0;
  uint8_t highestEntry = 0;
  /// Every address whose entry has wrapped once more than the one before it
  /// (modulo 256 up or down), 0 included when the table starts wrapped.
  std::vector<int> wraps;
  bool readFailed = false;  ///< reading the configuration failed: nothing is known
};

/// A host over `input`: the configuration is read through it, the output is
/// counted, the console recorded. With `assumeWritable` the configuration
/// opens even where zp5 could not open it for updating.
class PredictionHost final : public Host {
 public:
  /// `recorder`, when not null, sees every byte written to the output.
  PredictionHost(CheckInput& input, Prediction& prediction, bool assumeWritable,
                 class RowRecorder* recorder = nullptr)
      : input_(input),
        prediction_(prediction),
        assumeWritable_(assumeWritable),
        recorder_(recorder) {}

  bool OpenInput(const char* name) override;
  ReadResult ReadInput(char* buffer, std::size_t size) override;
  void CloseInput() override;
  bool CreateOutput(const std::string& name, const char* protectedName) override;
  bool WriteOutput(const char* bytes, std::size_t size) override;
  bool CloseOutput() override { return true; }
  void WriteToConsole(ConsoleStream stream, std::string_view text) override;
  bool ConsoleUsesCp866() override { return false; }
  std::size_t OutputNameLimit() override { return input_.OutputNameLimit(); }

 private:
  CheckInput& input_;
  Prediction& prediction_;
  bool assumeWritable_;
  class RowRecorder* recorder_;
  bool inputOpen_ = false;
};

/// The listener of a prediction's run: keeps the rows the run tells in the
/// prediction being made. Line events are left to a derived listener.
class RowRecorder : public RunListener {
 public:
  /// The prediction the next run's rows go into.
  void RecordInto(Prediction& prediction) {
    prediction_ = &prediction;
    wrapsBefore_ = 0;
  }

  void OnTable(const TableStart& table) override;
  void OnRow(const RowSeen& row) override;
  /// The bytes the run writes to its output, in order.
  virtual void OnOutput(const char* /*bytes*/, std::size_t /*size*/) {}

 private:
  Prediction* prediction_ = nullptr;
  int64_t wrapsBefore_ = 0;
};

/// Runs zp5 on `input` and records what it would do, the rows through
/// `listener`, which is told every event of the run. With
/// `assumeWritable`, as if zp5 could open the configuration for updating.
Prediction PredictRun(CheckInput& input, bool assumeWritable, RowRecorder& listener);

/// The same with a listener that only records the rows.
Prediction PredictRun(CheckInput& input, bool assumeWritable);

}  // namespace zp5::check

#endif  // ZP5_CHECK_PREDICTION_H
