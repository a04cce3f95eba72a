// The configuration's lines as the run tells them (run_events.h), and at
// each line what zp5 does there that a user would not expect.
#ifndef ZP5_CHECK_LINE_CHECKER_H
#define ZP5_CHECK_LINE_CHECKER_H

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "check/c_text.h"
#include "check/findings.h"
#include "check/lone_crs.h"
#include "check/number_findings.h"
#include "check/prediction.h"
#include "compiler.h"
#include "run_events.h"

namespace zp5::check {

/// A line the findings about the range point at, kept from the events.
struct KeptLine {
  uint64_t number = 0;  ///< 0: there is no such line
  std::string held;
  bool cut = false;
  uint64_t offset = 0;  ///< in the file
  uint64_t length = 0;  ///< in the file, CR bytes and the line break included
  uint64_t crs = 0;     ///< its CR bytes
  LineView View() const { return {number, held, cut, offset, length, crs}; }
};

/// Skipped lines plainly meant as one key (near-key and the like): where
/// the key is missing, the only one of them is what the user wrote for it.
struct KeyCandidates {
  uint64_t count = 0;
  KeptLine first;
  uint64_t column = 0;  ///< of its finding
  std::string meant;    ///< the line as meant: "minZP5=0"
};

/// What the lines told of the configuration.
struct LineFacts {
  uint64_t lines = 0;
  bool anyOutFile = false;
  bool anyMin = false;
  KeptLine first;    ///< line 1: where findings about the whole file point
  KeptLine outFile;  ///< the first "OutFile=" line
  KeptLine max;      ///< the "maxZP5=" line that counts: the last before the first "minZP5="
  KeptLine min;      ///< the first "minZP5=" line
  /// "CString=" lines before the first "minZP5=": the lines the output holds
  /// before the two lines of the header comment.
  uint64_t leaderLines = 0;
  KeyCandidates outFileMeant;
  KeyCandidates maxMeant;
  KeyCandidates minMeant;
};

/// Records the rows as RowRecorder does, and listens to the lines of a
/// run's leader and trailer scans and of the
/// carry-on past its stop (each line once, in order), adds the findings of
/// its lines (every code that one line shows) to `findings`, and the
/// allow-comments' codes. `configName` is the configuration's file name
/// without its folder.
class LineChecker final : public RowRecorder {
 public:
  /// `crs` holds the lone CRs of the bytes read so far.
  LineChecker(FindingList& findings, std::string_view configName, const LoneCrs& crs)
      : findings_(findings), configName_(configName), crs_(crs) {}

  const LineFacts& facts() const { return facts_; }
  /// The C the leader and trailer lines make, read from the output.
  CText& cText() { return cText_; }

  void OnLineStart(const LineStart& line) override;
  void OnLinePart(const LinePart& part) override;
  void OnNumber(const NumberSeen& number) override;
  void OnLine(const LineSeen& line) override;
  void OnCStringRun(const CStringRun& run) override;
  /// As each of the lines told by OnLine; once a line told again changes
  /// nothing but counts, the rest are counted in one step.
  void OnRepeatedLines(const RepeatedLines& run) override;
  void OnConfigEnd(const ConfigEnd& end) override;
  /// FindWantedSkippedLine (skipped_line_search.h).
  SkippedLineSearch WantedSkippedLines() const override;
  bool WantsRepeatedLines() const override { return repeatsInBulk_; }
  /// Every repeated line told by its own events (the same findings, slower).
  void TellRepeatsOneByOne() { repeatsInBulk_ = false; }
  void OnOutput(const char* bytes, std::size_t size) override { cText_.Put(bytes, size); }

 private:
  void OnOutFile(const LineSeen& line);
  void OnCString(const LineSeen& line);
  void OnValue(const LineSeen& line);
  void OnSkipped(const LineSeen& line);
  void CheckOutFileSpace(const LineSeen& line, std::string_view name, const std::string& meant);
  void CheckNameHabits(const LineSeen& line, std::string_view name, std::string& meant);
  void CheckNearKey(const LineSeen& line, std::string_view text, uint64_t offset);
  bool CheckSeparator(const LineSeen& line, std::string_view text, uint64_t offset);
  void CheckMistypedKey(const LineSeen& line, std::string_view text, uint64_t offset);
  bool CheckHiddenKey(const LineSeen& line, std::string_view text, uint64_t offset);
  void CheckValueChars(const LineSeen& line);
  void CheckAllowComment(const LineSeen& line, std::string_view text);
  void CheckCtrlZ(const ConfigEnd& end);
  void CheckLoneCrs(const LineSeen& line);
  void AddLineFinding(const LineSeen& line, Code code, uint64_t column, std::string message,
                      std::string meant);

  FindingList& findings_;
  std::string_view configName_;
  const LoneCrs& crs_;
  bool utf16_ = false;  // the file is UTF-16: its lines are no lines
  bool repeatsInBulk_ = true;
  LineFacts facts_;
  bool reading_ = false;    // the current line belongs to the leader or trailer scans
  bool firstPart_ = false;  // the next part is the current line's first
  bool numberRead_ = false;
  std::size_t keySize_ = 0;  // of the current value line
  LineSeen last_;            // the last line, its head in lastHead_
  std::string lastHead_;
  KeptLine lastMax_;      // the "maxZP5=" line before the first "minZP5=" so far
  KeptLine lastCString_;  // the last "CString=" line, when it has no line break
  uint64_t lastCStringLength_ = 0;
  NumberScan number_;
  CText cText_;
};

/// The keys' names in lower case, as the near-key check compares names.
inline constexpr std::array<std::string_view, 4> kLowerKeyNames = {"outfile", "cstring", "maxzp5",
                                                                   "minzp5"};

/// A name of eight bytes at most as one number, its first byte lowest and
/// zero bytes after its end.
constexpr uint64_t PackedName(std::string_view name) {
  uint64_t packed = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    packed |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  }
  return packed;
}

/// Whether two names of eight bytes at most, packed, are equal or one edit
/// apart (one byte replaced, added or removed, or two neighbours swapped; a
/// name may hold zero bytes: the sizes tell them from the padding). A few
/// operations on the two numbers in place of a loop over the bytes.
ZP5_ALWAYS_INLINE bool PackedWithinOneEdit(uint64_t a, std::size_t aSize, uint64_t b,
                                           std::size_t bSize) {
  if (aSize > bSize) {
    std::swap(a, b);
    std::swap(aSize, bSize);
  }
  if (bSize - aSize > 1) {
    return false;
  }
  const uint64_t differ = a ^ b;
  // The bytes both have alike, from the first: all of the shorter, or an
  // edit there.
  const std::size_t i =
      differ == 0 ? aSize : std::min(aSize, static_cast<std::size_t>(std::countr_zero(differ)) / 8);
  if (i == aSize) {
    return true;
  }
  const auto byteOf = [](uint64_t packed, std::size_t k) { return (packed >> (8 * k)) & 0xff; };
  const auto after = [](uint64_t packed, std::size_t k) { return k >= 8 ? 0 : packed >> (8 * k); };
  if (aSize == bSize) {
    // One byte replaced, or two neighbours swapped.
    return after(differ, i + 1) == 0 ||
           (i + 1 < aSize && byteOf(a, i) == byteOf(b, i + 1) && byteOf(a, i + 1) == byteOf(b, i) &&
            after(differ, i + 2) == 0);
  }
  return after(a, i) == after(b, i + 1);  // one byte added in b
}

/// Whether a name of five to eight bytes, packed (PackedName) and in lower
/// case, is a key's name one edit away at most: the near-key check's
/// comparison of a name, whole. One edit leaves a name's first two bytes or
/// its last two where they are (both have five bytes at least), so only a
/// key that shares them is compared.
ZP5_ALWAYS_INLINE bool IsNearKeyName(uint64_t lower, std::size_t size) {
  constexpr auto lastTwo = [](uint64_t packed, std::size_t n) {
    return (packed >> (8 * (n - 2))) & 0xffff;
  };
  // Each key packed, with its size, first two and last two bytes.
  struct Packed {
    uint64_t name;
    std::size_t size;
    uint64_t first;
    uint64_t last;
  };
  constexpr std::array<Packed, 4> kPacked = [lastTwo] {
    std::array<Packed, 4> keys{};
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const uint64_t name = PackedName(kLowerKeyNames[k]);
      keys[k] = {name, kLowerKeyNames[k].size(), name & 0xffff,
                 lastTwo(name, kLowerKeyNames[k].size())};
    }
    return keys;
  }();
  const uint64_t first = lower & 0xffff;
  const uint64_t last = lastTwo(lower, size);
  for (const Packed& key : kPacked) {
    const bool shares = first == key.first || last == key.last;
    // cppcheck-suppress useStlAlgorithm ; a plain loop, unrolled over the four keys
    if (shares && PackedWithinOneEdit(lower, size, key.name, key.size)) {
      return true;
    }
  }
  return false;
}

/// The near-key check's quick test of a name (the bytes before the '=' and
/// any blanks): false when it cannot be a key's name one edit away.
bool MayBeNearKeyName(std::string_view name);

/// True when a skipped line's text holds a key's name one edit away at
/// most, between blanks and a '=', as the near-key check finds it.
bool HoldsNearKey(std::string_view text);

/// True when a skipped line's text holds a key as another format or a slip
/// writes it ("export maxZP5=100", "Out File=pwm.c", "maxZP5 := 100"), as
/// the near-key check's model of a mistyped key finds it.
bool HoldsMistypedKey(std::string_view text);

/// True when `text` starts with the words of an allow-comment,
/// "zp5-check:".
bool StartsWithAllowWords(std::string_view text);

/// True when `text` starts as a key does, or as a near key: "maxZP5=1",
/// "MaxZP5=1", "maxZP5: 1".
bool LooksLikeKey(std::string_view text);

/// A replacement of `length` bytes at `offset` of a finding's line, as zp5
/// reads the line (CR bytes dropped), before ResolveEdits makes it one of
/// the file's.
Edit LineEdit(uint64_t offset, uint64_t length, std::string text);

}  // namespace zp5::check

#endif  // ZP5_CHECK_LINE_CHECKER_H
