// The configuration as zp5-check sees it: read only, from its start each
// time it is opened, plus the two questions about the file system that
// decide a run of zp5 without touching anything (can zp5 open the
// configuration for updating, and what would become of its output).
#ifndef ZP5_CHECK_CHECK_INPUT_H
#define ZP5_CHECK_CHECK_INPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "host.h"

namespace zp5::check {

/// What zp5's creation of its output would come to.
enum class OutputProbe : uint8_t {
  kOpens,     ///< the output can be created
  kIsConfig,  ///< the name opens the configuration itself: zp5 refuses it
  kFails,     ///< the system would refuse it (a folder, a missing folder, no permission)
  kFifo,      ///< a FIFO: zp5 writes into it while a program reads it, and refuses it otherwise
};

class CheckInput {
 public:
  CheckInput() = default;
  CheckInput(const CheckInput&) = delete;
  CheckInput& operator=(const CheckInput&) = delete;
  virtual ~CheckInput() = default;

  /// Opens the configuration for reading only, at its start. False when it
  /// cannot be read.
  virtual bool Open() = 0;
  virtual ReadResult Read(char* buffer, std::size_t size) = 0;
  virtual void Close() = 0;

  /// True when zp5, running as this user, could open the configuration for
  /// reading and writing, as it always does.
  virtual bool OpensForUpdate() = 0;
  /// What zp5 run in the configuration's folder would get on creating the
  /// output `name` (never empty, no NUL byte).
  virtual OutputProbe ProbeOutput(const std::string& name) = 0;
  /// Why the last probe that gave kFails failed, as the system says it
  /// ("No such file or directory", "Is a directory"); empty: not known.
  virtual std::string OutputProblem() { return {}; }
  /// The longest output name the system zp5 runs on takes.
  virtual std::size_t OutputNameLimit() = 0;
};

/// A configuration held in memory: no file system at all. The output opens,
/// unless it names "zp5.ini" or `fileName` itself (also after "./"), or,
/// with `emptyFolder`, unless the folder holding zp5.ini alone refuses it
/// (empty_folder.h).
class BytesInput final : public CheckInput {
 public:
  BytesInput(std::string_view fileName, std::string_view bytes, bool emptyFolder = false)
      : fileName_(fileName), bytes_(bytes), emptyFolder_(emptyFolder) {}

  bool Open() override;
  ReadResult Read(char* buffer, std::size_t size) override;
  void Close() override {}
  bool OpensForUpdate() override { return true; }
  OutputProbe ProbeOutput(const std::string& name) override;
  /// PATH_MAX less its NUL, as on Linux: the bytes predicted are the
  /// Linux build's.
  std::size_t OutputNameLimit() override { return kLinuxOutputNameLimit; }
  std::string OutputProblem() override {
    return emptyFolder_ ? "the folder holds zp5.ini alone" : std::string();
  }

 private:
  static constexpr std::size_t kLinuxOutputNameLimit = 4095;
  std::string_view fileName_;
  std::string_view bytes_;
  bool emptyFolder_;
  std::size_t offset_ = 0;
};

/// Another input, read no further than its first `limit` bytes: past them
/// the input ends there (kEnd: the language server reads the file on disk
/// only as far as its document needs), or, where it goes on, the read fails
/// (kFail: --max-size refuses a longer file), after one byte more. The rest
/// is the other input's.
class LimitedInput final : public CheckInput {
 public:
  enum class Past : uint8_t { kEnd, kFail };
  LimitedInput(std::unique_ptr<CheckInput> inner, uint64_t limit, Past past)
      : inner_(std::move(inner)), limit_(limit), past_(past) {}

  bool Open() override;
  ReadResult Read(char* buffer, std::size_t size) override;
  void Close() override { inner_->Close(); }
  bool OpensForUpdate() override { return inner_->OpensForUpdate(); }
  OutputProbe ProbeOutput(const std::string& name) override { return inner_->ProbeOutput(name); }
  std::string OutputProblem() override { return inner_->OutputProblem(); }
  std::size_t OutputNameLimit() override { return inner_->OutputNameLimit(); }

  /// Whether the input went on past the limit.
  bool longer() const { return longer_; }

 private:
  std::unique_ptr<CheckInput> inner_;
  uint64_t limit_;
  Past past_;
  uint64_t read_ = 0;
  bool longer_ = false;
};

}  // namespace zp5::check

#endif  // ZP5_CHECK_CHECK_INPUT_H
