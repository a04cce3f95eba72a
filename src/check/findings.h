// The findings of one configuration: where each stands, what it says and
// how to fix it; kept in constant memory, with the codes its allow-comments
// silence.
#ifndef ZP5_CHECK_FINDINGS_H
#define ZP5_CHECK_FINDINGS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_codes.h"
#include "run_events.h"

namespace zp5::check {

/// A line's first bytes kept for messages, fixes and the caret display: as
/// many as the run's events hold.
inline constexpr std::size_t kShownBytes = kLineHeadSize;

/// One replacement of bytes in the file as checked.
struct Edit {
  uint64_t offset = 0;  ///< from the file's first byte, CR bytes and a byte order mark counted
  uint64_t length = 0;  ///< bytes replaced
  std::string text;     ///< what replaces them
};

struct Finding {
  Code code = Code::kNoOutfile;
  uint64_t line = 0;        ///< from 1; 0: about the whole file
  uint64_t column = 0;      ///< bytes from 1, as zp5 reads the line (CR bytes dropped)
  uint64_t lineOffset = 0;  ///< the line's first byte in the file, every byte counted
  uint64_t lineLength = 0;  ///< its bytes in the file, CR bytes and the line break included
  uint64_t lineCrs = 0;     ///< its CR bytes, for the edits' offsets
  std::string message;
  std::string fix;        ///< empty: no plain fix
  std::string shown;      ///< the line's first bytes, without its line break
  bool shownCut = false;  ///< the line goes on past `shown`
  /// The edits of a certain fix, none overlapping another; empty when there
  /// is none. Until the check resolves them (ResolveEdits), their offsets
  /// count the bytes of the finding's line as zp5 reads it (CR bytes
  /// dropped) from 0; after, the file's.
  std::vector<Edit> edits;
};

/// `x` as the header comment and the rows show it, for messages: the
/// 10-digit general format ("0.390625", "1.797693135e+308", "+INF").
std::string General10(double x);

/// A stop of zp5 as messages tell it, its texts from console.h: "\"Cannot
/// open output file.\", status 2".
std::string QuotedStop(std::string_view message, int status);
/// The floating-point stop's first line: "Floating point error: Domain.".
std::string FloatingPointStopText(std::string_view stop);

/// The line a finding is about, as the run's events told it.
struct LineView {
  uint64_t number = 0;    ///< from 1; 0: the whole file
  std::string_view held;  ///< its first kShownBytes bytes at most, without the line break
  bool cut = false;       ///< the line goes on past `held`
  uint64_t offset = 0;    ///< its first byte in the file
  uint64_t length = 0;    ///< its bytes in the file, CR bytes and the line break included
  uint64_t crs = 0;       ///< its CR bytes
};

/// A finding about `line` at `column`.
Finding MakeFinding(Code code, const LineView& line, uint64_t column, std::string message,
                    std::string fix = {});

/// The findings of one file. At most kKeptPerCode of each code are kept
/// (the rest only counted), so that a file of a hundred million mistaken
/// lines is checked in constant memory; a file's allow-comments silence
/// codes wherever they stand, also for findings before them.
class FindingList {
 public:
  static constexpr std::size_t kKeptPerCode = 100;

  void Add(Finding finding);
  /// True when no more findings of `code` are kept: a caller may Count one
  /// without making it.
  bool IsFull(Code code) const { return counts_[static_cast<std::size_t>(code)] >= kKeptPerCode; }
  /// Counts a finding of `code` that is not kept.
  void Count(Code code) { ++counts_[static_cast<std::size_t>(code)]; }
  void Allow(Code code) { allowed_[static_cast<std::size_t>(code)] = true; }
  /// Shows only findings of `severity` or graver (--severity).
  void ShowFrom(Severity severity) { shownFrom_ = severity; }
  bool IsAllowed(Code code) const {
    return allowed_[static_cast<std::size_t>(code)] || GetSeverity(code) > shownFrom_;
  }
  /// Silences `code` on line `line` alone (an allow-next-line comment). At
  /// most kLineAllowsKept are kept, so that memory stays bounded.
  void AllowOnLine(uint64_t line, Code code);
  bool IsAllowedOnLine(uint64_t line, Code code) const;
  static constexpr std::size_t kLineAllowsKept = 10000;
  /// What the list holds, for a line told again: the findings and
  /// silencings kept, and each code's count.
  struct Tally {
    std::size_t kept = 0;
    std::size_t lineAllows = 0;
    std::array<bool, kCodeCount> allowed{};
    std::array<uint64_t, kCodeCount> counts{};
  };
  Tally GetTally() const { return {kept_.size(), lineAllows_.size(), allowed_, counts_}; }
  /// True when nothing but counts changed from `before` to `after`.
  static bool OnlyCounted(const Tally& before, const Tally& after) {
    return before.kept == after.kept && before.lineAllows == after.lineAllows &&
           before.allowed == after.allowed;
  }
  /// Counts `times` over what was counted from `before` to `after`.
  void CountAgain(const Tally& before, const Tally& after, uint64_t times);
  /// The kept findings, for the steps that complete them (their edits).
  std::vector<Finding>& Kept() { return kept_; }
  /// False when no finding is kept: then none is shown.
  bool AnyKept() const { return !kept_.empty(); }

  /// The findings not silenced, about the whole file first, then by line
  /// and column.
  std::vector<const Finding*> Shown() const;
  /// How many findings of `code` were made but not kept.
  uint64_t Omitted(Code code) const;
  /// True when an error or a warning is shown, or counted among those not
  /// kept.
  bool HasErrorOrWarning() const;

 private:
  std::vector<Finding> kept_;
  std::array<uint64_t, kCodeCount> counts_{};
  std::array<bool, kCodeCount> allowed_{};
  Severity shownFrom_ = Severity::kNote;
  struct LineAllow {
    uint64_t line;
    Code code;
  };
  std::vector<LineAllow> lineAllows_;
};

}  // namespace zp5::check

#endif  // ZP5_CHECK_FINDINGS_H
