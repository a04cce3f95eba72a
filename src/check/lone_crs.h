// The CR bytes of a configuration that end no line: zp5 drops every CR, so
// one that stands where a line break was meant (old Mac OS line ends) joins
// two lines. They are found in the bytes the prediction's run reads, as it
// reads them, and they let a certain fix name the file's bytes.
#ifndef ZP5_CHECK_LONE_CRS_H
#define ZP5_CHECK_LONE_CRS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/check_input.h"
#include "check/findings.h"

namespace zp5::check {

/// A CR byte not followed by an LF, and the bytes after it.
struct LoneCr {
  uint64_t offset = 0;  ///< in the file
  std::string after;    ///< up to kAfterKept bytes after it, CRs dropped, to the next LF
  bool afterDone = false;
};

/// The lone CRs of one configuration, in the order of the file; the first
/// kKept are kept, so that memory stays bounded.
class LoneCrs {
 public:
  static constexpr std::size_t kKept = 10000;
  static constexpr std::size_t kAfterKept = 16;  ///< more than a key and its '='

  /// The `size` bytes at file offset `offset`, as a read gave them; bytes
  /// seen before (a second read from the file's start) are passed over.
  void Scan(uint64_t offset, const char* bytes, std::size_t size);
  /// The data ends at `offset`: a CR just before is not followed by an LF.
  void End(uint64_t offset);

  /// The lone CRs kept in the bytes [from, to), as [first, last).
  std::pair<const LoneCr*, const LoneCr*> In(uint64_t from, uint64_t to) const;
  /// True when every lone CR before `to` is kept.
  bool AllKeptBefore(uint64_t to) const { return to <= firstNotKept_; }

 private:
  void Add(uint64_t offset, const char* after, std::size_t size);
  void FillAfter(const char* bytes, std::size_t size);

  std::vector<LoneCr> kept_;
  uint64_t scannedTo_ = 0;
  bool pendingCr_ = false;  ///< the last byte scanned is a CR
  uint64_t firstNotKept_ = UINT64_MAX;
};

/// The whole of a configuration that starts as UTF-16 text, up to kKept
/// bytes, for the fix that writes it as UTF-8.
class Utf16Copy {
 public:
  static constexpr std::size_t kKept = std::size_t{1} << 20;

  /// As LoneCrs::Scan; the first bytes decide whether anything is kept.
  void Scan(uint64_t offset, const char* bytes, std::size_t size);
  void End(uint64_t offset) { complete_ = keeping_ && offset == bytes_.size(); }

  /// The file as UTF-8 (without a byte order mark), when it was kept whole
  /// and is valid UTF-16; false otherwise. "\xff\xfea\0" -> "a".
  bool GetUtf8(std::string& text) const;
  /// The bytes kept.
  std::size_t size() const { return bytes_.size(); }

 private:
  bool keeping_ = false;
  bool complete_ = false;
  bool bigEndian_ = false;
  std::string bytes_;
};

/// `input`, every byte read from it shown to `crs` and `utf16` on the way.
class TapInput final : public CheckInput {
 public:
  TapInput(CheckInput& input, LoneCrs& crs, Utf16Copy& utf16)
      : input_(input), crs_(crs), utf16_(utf16) {}

  bool Open() override;
  ReadResult Read(char* buffer, std::size_t size) override;
  void Close() override { input_.Close(); }
  bool OpensForUpdate() override { return input_.OpensForUpdate(); }
  OutputProbe ProbeOutput(const std::string& name) override { return input_.ProbeOutput(name); }
  std::string OutputProblem() override { return input_.OutputProblem(); }
  std::size_t OutputNameLimit() override { return input_.OutputNameLimit(); }

 private:
  CheckInput& input_;
  LoneCrs& crs_;
  Utf16Copy& utf16_;
  uint64_t offset_ = 0;
};

/// Makes the edits of the findings kept the file's (see Edit): each byte of
/// a line as zp5 reads it moves past the lone CRs before it. Edits of a
/// line whose CRs are not all known are dropped; the prose fix stays.
/// "a\rb=1\n" with an edit at 2 (the 'b' read as "ab=1") -> offset 3.
void ResolveEdits(FindingList& findings, const LoneCrs& crs);

}  // namespace zp5::check

#endif  // ZP5_CHECK_LONE_CRS_H
