// The findings of the lines, from the run's events.
#include "check/line_checker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check/habits.h"
#include "check/skipped_line_search.h"
#include "config_scans.h"
#include "console.h"
#include "driver.h"
#include "number_parse.h"

namespace zp5::check {

namespace {

constexpr std::string_view kBom = "\xef\xbb\xbf";
constexpr std::string_view kAllowWords = "zp5-check:";
#ifdef _WIN32  // the check predicts zp5 on the system it is built for, in memory too
constexpr bool kBackslashSeparates = true;  // '\\' and "C:" are parts of a path here
#else
constexpr bool kBackslashSeparates = false;
#endif

// The keys by name, without their "=", for the near-key test.
struct KeyName {
  std::string_view key;    ///< with "="
  std::string_view name;   ///< without
  std::string_view lower;  ///< the name in lower case
  bool number;             ///< the value is a number: white space before it does not matter
};
constexpr std::array<KeyName, 4> kKeys = {{
    {kOutFileKey, "OutFile", kLowerKeyNames[0], false},
    {kCStringKey, "CString", kLowerKeyNames[1], false},
    {kMaxKey, "maxZP5", kLowerKeyNames[2], true},
    {kMinKey, "minZP5", kLowerKeyNames[3], true},
}};
// A name one edit away from a key's has this many bytes at least and at most.
constexpr std::size_t kShortestNearName = 5;
constexpr std::size_t kLongestNearName = 8;

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// ASCII letters only: the keys are ASCII, and the locale plays no part.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when a and b are equal or one edit apart (one byte replaced, added
// or removed, or two neighbours swapped).
bool WithinOneEdit(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) {
    std::swap(a, b);
  }
  if (b.size() - a.size() > 1) {
    return false;
  }
  std::size_t i = 0;
  while (i < a.size() && a[i] == b[i]) {
    ++i;
  }
  if (i == a.size()) {
    return true;
  }
  // Two neighbours swapped: "minpz5" for "minzp5".
  if (a.size() == b.size() && i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
      a.substr(i + 2) == b.substr(i + 2)) {
    return true;
  }
  // The first difference: replaced (same sizes) or added in b. A byte loop:
  // the names are short, and a library comparison costs more to call.
  for (std::size_t j = a.size() == b.size() ? i + 1 : i, k = i + 1; j < a.size(); ++j, ++k) {
    if (a[j] != b[k]) {
      return false;
    }
  }
  return true;
}
// The CR bytes of a line: its bytes in the file less those zp5 reads and
// its LF.
uint64_t CrsOf(const LineSeen& line) {
  return line.length - line.textLength - (line.endsWithLineBreak ? 1 : 0);
}

LineView ViewOf(const LineSeen& line) {
  return {line.number, line.head,   line.textLength > line.head.size(),
          line.offset, line.length, CrsOf(line)};
}

KeptLine KeptOf(const LineSeen& line) {
  return {line.number,
          std::string(line.head),
          line.textLength > line.head.size(),
          line.offset,
          line.length,
          CrsOf(line)};
}

// A value line's value as written, for messages: "100" of "maxZP5= 100".
std::string ValueText(std::string_view head) {
  std::string_view value = head.substr(std::min(head.size(), kMaxKey.size()));
  while (!value.empty() && IsSpaceOrTab(value.front())) {
    value.remove_prefix(1);
  }
  return std::string(value.substr(0, 40));
}

// Whether two "maxZP5=" or "minZP5=" lines give the same number, as zp5
// reads them ("100" and "1e2" do; "0" and "-0" do not, the header shows
// them apart). False where either line is longer than its head.
bool SameNumber(const KeptLine& kept, const LineSeen& line) {
  if (kept.cut || line.textLength != line.head.size()) {
    return false;
  }
  double a = 0.0;
  double b = 0.0;
  if (!GetNumberValue(std::string_view(kept.held).substr(kMaxKey.size()), a) ||
      !GetNumberValue(line.head.substr(kMaxKey.size()), b)) {
    return false;
  }
  return std::signbit(a) == std::signbit(b) && (a == b || (std::isnan(a) && std::isnan(b)));
}

bool IsValueKind(LineKind kind) { return kind == LineKind::kMax || kind == LineKind::kMin; }

std::string_view KeyOf(LineKind kind) { return kind == LineKind::kMax ? kMaxKey : kMinKey; }

// One edit leaves a name's first two bytes where they are, or else its
// last two (a near key's name and a key's have five bytes at least): a
// quick test that spares most names the whole comparison. `name` is in
// lower case.
bool MayBeKeyEdited(std::string_view name, std::string_view key) {
  return (name[0] == key[0] && name[1] == key[1]) ||
         (name[name.size() - 2] == key[key.size() - 2] && name.back() == key.back());
}

// Where a skipped line holds a key's name, one edit away at most, between
// blanks and a '=': " minZP5=3", "MaxZP5=5", "maxZP5 = 100", "maxZP=1",
// "CStrng=x". The line ends at its first CR or LF.
struct NearKey {
  std::size_t at = 0;       ///< the name's start, after the blanks
  std::size_t nameEnd = 0;  ///< its end
  std::size_t equals = 0;   ///< where its '=' stands
  const KeyName* meant = nullptr;
};

bool FindNearKey(std::string_view text, NearKey& near) {
  const auto isEnd = [](char c) { return c == '\n' || c == '\r'; };
  std::size_t at = 0;
  while (at < text.size() && IsSpaceOrTab(text[at])) {
    ++at;
  }
  std::size_t nameEnd = at;
  // A name longer than any near key's is not read to its end.
  while (nameEnd < text.size() && nameEnd - at <= kLongestNearName && text[nameEnd] != '=' &&
         !IsSpaceOrTab(text[nameEnd]) && !isEnd(text[nameEnd])) {
    ++nameEnd;
  }
  const std::size_t nameSize = nameEnd - at;
  if (nameSize < kShortestNearName || nameSize > kLongestNearName) {
    return false;
  }
  std::size_t equals = nameEnd;
  while (equals < text.size() && IsSpaceOrTab(text[equals])) {
    ++equals;
  }
  if (equals == text.size() || text[equals] != '=') {
    return false;
  }
  if (!MayBeNearKeyName(text.substr(at, nameSize))) {
    return false;
  }
  uint64_t name = 0;
  for (std::size_t i = 0; i < nameSize; ++i) {
    name |= uint64_t{static_cast<unsigned char>(Lower(text[at + i]))} << (8 * i);
  }
  const auto meant = std::find_if(kKeys.begin(), kKeys.end(), [&](const KeyName& k) {
    return PackedWithinOneEdit(name, nameSize, PackedName(k.lower), k.lower.size());
  });
  if (meant == kKeys.end()) {
    return false;
  }
  near = {at, nameEnd, equals, &*meant};
  return true;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// What another format writes before a key: a shell's "export " and
// "set ", a YAML list's "- ", a variable's "$".
constexpr std::array<std::string_view, 4> kKeyPrefixes = {"export ", "set ", "- ", "$"};
// Separators of other formats, longest first; "" stands for none.
constexpr std::array<std::string_view, 5> kSeparators = {":=", "=>", "==", "=", ":"};

// A value that reads as C, for a "CString" written without its '=':
// "CString const uint8_t t[256] = {", not "CString x".
bool LooksLikeC(std::string_view value) {
  return value.find_first_of("{}[]();=#") != std::string_view::npos ||
         value.find("/*") != std::string_view::npos;
}

// A key as other habits write it, read by one model: blanks first, a known
// prefix, a quote, the name in any letter case, split by blanks, one edit
// or one swap of neighbours away from a key's name, a quote, and another
// format's separator or none. "export maxZP5=100", "Out File=pwm.c",
// "- maxZP5: 100", "maxZP5 := 100", "OutFlie: pwm.c", "CString const x[] = {".
struct MistypedKey {
  const KeyName* meant = nullptr;
  std::string line;     ///< as meant: "maxZP5=100"
  std::string message;  ///< what is wrong, after "this line is skipped: "
  std::size_t column = 0;
};

bool FindMistypedKey(std::string_view text, MistypedKey& found) {
  const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
  text = text.substr(0, end);
  std::size_t at = 0;
  while (at < text.size() && IsSpaceOrTab(text[at])) {
    ++at;
  }
  const bool indented = at != 0;
  std::string_view prefix;
  const std::size_t prefixAt = at;
  const auto prefixFound =
      std::find_if(kKeyPrefixes.begin(), kKeyPrefixes.end(), [&](std::string_view p) {
        return text.size() - at > p.size() &&
               std::equal(p.begin(), p.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                          [](char x, char y) { return x == Lower(y); });
      });
  if (prefixFound != kKeyPrefixes.end()) {
    prefix = *prefixFound;
    at += prefix.size();
    while (at < text.size() && IsSpaceOrTab(text[at])) {
      ++at;
    }
  }
  const std::size_t nameAt = at;
  const char quote = at < text.size() && (text[at] == '"' || text[at] == '\'') ? text[at] : '\0';
  at += quote != 0 ? 1 : 0;
  char lowered[kLongestNearName + 1] = {};
  std::size_t size = 0;  // of the name joined, in `lowered`
  int splits = 0;
  const std::size_t nameStart = at;
  for (;;) {
    while (at < text.size() && IsNameChar(text[at]) && size <= kLongestNearName) {
      lowered[size++] = Lower(text[at]);
      ++at;
    }
    // "Out File", "max ZP5", "C String": a piece shorter than any key's name.
    std::size_t next = at;
    while (next < text.size() && IsSpaceOrTab(text[next])) {
      ++next;
    }
    if (next == at || next == text.size() || !IsNameChar(text[next]) || size >= 5 || size == 0 ||
        splits == 2) {
      break;
    }
    ++splits;
    at = next;
  }
  const std::string_view joined(lowered, size);
  const std::string_view written = text.substr(nameStart, at - nameStart);
  if (joined.size() < kShortestNearName || joined.size() > kLongestNearName) {
    return false;
  }
  if (quote != 0) {
    if (at == text.size() || text[at] != quote) {
      return false;
    }
    ++at;
  }
  const std::size_t nameEnd = at;
  while (at < text.size() && IsSpaceOrTab(text[at])) {
    ++at;
  }
  const bool blanksBefore = at != nameEnd;
  const auto separatorFound =
      std::find_if(kSeparators.begin(), kSeparators.end(),
                   [&](std::string_view sep) { return text.substr(at, sep.size()) == sep; });
  const std::string_view separator =
      separatorFound != kSeparators.end() ? *separatorFound : std::string_view();
  const std::size_t separatorAt = at;
  at += separator.size();
  if (separator.empty() && !blanksBefore) {
    return false;  // "maxZP5100" is the separator check's
  }
  // The key written, else the first one edit away.
  auto meantFound =
      std::find_if(kKeys.begin(), kKeys.end(), [&](const KeyName& k) { return joined == k.lower; });
  if (meantFound == kKeys.end()) {
    meantFound = std::find_if(kKeys.begin(), kKeys.end(),
                              [&](const KeyName& k) { return WithinOneEdit(joined, k.lower); });
  }
  const KeyName* meant = meantFound != kKeys.end() ? &*meantFound : nullptr;
  if (meant == nullptr) {
    return false;
  }
  std::string_view value = text.substr(at);
  const bool assigns = separator.find('=') != std::string_view::npos;
  if (meant->number || meant->key == kOutFileKey || !assigns) {
    while (!value.empty() && IsSpaceOrTab(value.front())) {
      value.remove_prefix(1);
    }
  } else if (!value.empty() && IsSpaceOrTab(value.front())) {
    value.remove_prefix(1);  // "CString = x": the blank matching the one before
  }
  if (quote != 0 && meant->number) {
    while (!value.empty() && (value.back() == ',' || IsSpaceOrTab(value.back()))) {
      value.remove_suffix(1);
    }
  }
  if (meant->key == kOutFileKey && value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  // Other tools' words are no keys: a number key takes a number, a name has
  // a dot and no blank, a copied text reads as C, unless an '=' assigns it.
  const bool numberLike = !value.empty() && ((value[0] >= '0' && value[0] <= '9') ||
                                             value[0] == '-' || value[0] == '+' || value[0] == '.');
  if (!assigns &&
      (value.empty() || (meant->number && !numberLike) ||
       (meant->key == kOutFileKey && (value.find('.') == std::string_view::npos ||
                                      value.find_first_of(" \t") != std::string_view::npos)) ||
       (meant->key == kCStringKey && !LooksLikeC(value)))) {
    return false;
  }
  if (assigns && meant->number && prefix.empty() && splits == 0 && !numberLike &&
      separator == "=") {
    return false;
  }
  std::vector<std::string> parts;
  if (indented) {
    parts.emplace_back("a key counts only at the very start of a line");
  }
  if (!prefix.empty()) {
    std::string_view word = prefix;
    while (!word.empty() && word.back() == ' ') {
      word.remove_suffix(1);
    }
    parts.push_back("'" + std::string(word) + "' before the key belongs to another tool");
  }
  if (quote != 0) {
    parts.emplace_back("zp5 takes no quotes around the key");
  }
  if (splits != 0) {
    parts.emplace_back("a blank splits the key's name");
  }
  if (joined != meant->lower) {
    parts.push_back("\"" + std::string(written) + "\" is no key's name, \"" +
                    std::string(meant->name) + "\" was meant");
  } else if (splits == 0 && written != meant->name) {
    parts.emplace_back("keys are case-sensitive");
  }
  if (separator != "=") {
    parts.push_back(
        (separator.empty() ? std::string("nothing") : "'" + std::string(separator) + "'") +
        " stands where zp5 needs '=' right after the name");
  } else if (blanksBefore) {
    parts.emplace_back("white space before '=' hides the key");
  }
  std::string message;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    message += (i == 0 ? "" : i + 1 == parts.size() ? ", and " : ", ") + parts[i];
  }
  found.meant = meant;
  found.line = std::string(meant->key) + std::string(value);
  found.message = std::move(message);
  const bool nameRight = quote == 0 && splits == 0 && written == meant->name;
  found.column = indented ? 0 : !prefix.empty() ? prefixAt : nameRight ? separatorAt : nameAt;
  return true;
}

}  // namespace

bool MayBeNearKeyName(std::string_view name) {
  if (name.size() < kShortestNearName || name.size() > kLongestNearName) {
    return false;
  }
  const char ends[4] = {Lower(name[0]), Lower(name[1]), Lower(name[name.size() - 2]),
                        Lower(name.back())};
  const std::string_view lower(ends, sizeof ends);  // the first two and the last two
  return std::any_of(kKeys.begin(), kKeys.end(),
                     [lower](const KeyName& k) { return MayBeKeyEdited(lower, k.lower); });
}

bool HoldsNearKey(std::string_view text) {
  NearKey near;
  return FindNearKey(text, near);
}

bool HoldsMistypedKey(std::string_view text) {
  MistypedKey key;
  return FindMistypedKey(text, key);
}

bool StartsWithAllowWords(std::string_view text) {
  return text.substr(0, kAllowWords.size()) == kAllowWords;
}

SkippedLineSearch LineChecker::WantedSkippedLines() const { return &FindWantedSkippedLine; }

bool LooksLikeKey(std::string_view text) {
  NearKey near;
  SeparatorHabit habit;
  return GetLineKind(text) != LineKind::kSkipped || FindNearKey(text, near) ||
         FindSeparatorHabit(text, habit);
}

Edit LineEdit(uint64_t offset, uint64_t length, std::string text) {
  return {offset, length, std::move(text)};
}

void LineChecker::OnLineStart(const LineStart& line) {
  reading_ = line.scan != Scan::kName;
  firstPart_ = true;
  numberRead_ = false;
  if (reading_ && !facts_.anyMin && IsValueKind(line.kind)) {
    keySize_ = KeyOf(line.kind).size();
    number_.Start(keySize_ + 1);
  }
}

void LineChecker::OnLinePart(const LinePart& part) {
  if (reading_ && part.number != nullptr && !facts_.anyMin) {
    std::string_view value = part.bytes;
    if (firstPart_) {
      value.remove_prefix(std::min(value.size(), keySize_));
    }
    number_.Put(value, *part.number);
  }
  firstPart_ = false;
}

void LineChecker::OnNumber(const NumberSeen& number) {
  if (reading_) {
    number_.Take(number.scanned, number.converted);
    numberRead_ = true;
  }
}

void LineChecker::OnLine(const LineSeen& line) {
  if (line.scan == Scan::kName) {
    return;
  }
  facts_.lines = line.number;
  switch (line.kind) {
    case LineKind::kOutFile:
      OnOutFile(line);
      break;
    case LineKind::kCString:
      OnCString(line);
      break;
    case LineKind::kMax:
    case LineKind::kMin:
      OnValue(line);
      break;
    case LineKind::kSkipped:
      OnSkipped(line);
      break;
  }
  if (line.number == 1) {
    facts_.first = KeptOf(line);
  }
  if (CrsOf(line) != 0) {
    CheckLoneCrs(line);
  }
  last_ = line;
  lastHead_.assign(line.head);
  last_.head = {};
}

// Lines passed in bulk, each ending with its line break: "CString=" lines
// copied, and skipped lines that FindWantedSkippedLine passed over, which
// show nothing.
void LineChecker::OnCStringRun(const CStringRun& run) {
  if (run.scan == Scan::kName || run.lines == 0) {
    return;
  }
  facts_.lines = run.firstLine + run.lines - 1;
  if (!facts_.anyMin) {
    facts_.leaderLines += run.lines - run.skippedLines;
  }
  lastCString_ = {};
  last_ = {};
  last_.number = facts_.lines;
  last_.endsWithLineBreak = true;
  last_.offset = run.offset + run.length;
}

void LineChecker::OnRepeatedLines(const RepeatedLines& run) {
  if (run.scan == Scan::kName || run.lines == 0) {
    return;
  }
  // What a skipped line can change besides the findings: the candidates of
  // a missing key, counted once their first is kept.
  const std::array<KeyCandidates*, 3> candidates{&facts_.outFileMeant, &facts_.maxMeant,
                                                 &facts_.minMeant};
  // A lone CR's finding depends on the CRs kept: lines that hold one are
  // told one by one.
  const uint64_t end = run.offset + run.lines * run.lineLength;
  const auto [firstCr, lastCr] = crs_.In(run.offset, end);
  const bool countable = firstCr == lastCr && crs_.AllKeptBefore(end);
  const std::string head = lastHead_;
  LineSeen line = last_;
  line.head = head;
  for (uint64_t i = 0; i < run.lines; ++i) {
    line.number = run.firstLine + i;
    line.offset = run.offset + i * run.lineLength;
    const uint64_t left = run.lines - 1 - i;
    if (!countable || left == 0) {
      OnLine(line);
      continue;
    }
    const FindingList::Tally before = findings_.GetTally();
    std::array<uint64_t, 3> countsBefore{};
    std::array<uint64_t, 3> firstsBefore{};
    for (std::size_t k = 0; k < 3; ++k) {
      countsBefore[k] = candidates[k]->count;
      firstsBefore[k] = candidates[k]->first.number;
    }
    OnLine(line);
    const FindingList::Tally after = findings_.GetTally();
    bool onlyCounted = FindingList::OnlyCounted(before, after);
    for (std::size_t k = 0; k < 3; ++k) {
      onlyCounted = onlyCounted && candidates[k]->first.number == firstsBefore[k];
    }
    if (onlyCounted) {
      // Each line left would count the same again, and change nothing else.
      findings_.CountAgain(before, after, left);
      for (std::size_t k = 0; k < 3; ++k) {
        candidates[k]->count += (candidates[k]->count - countsBefore[k]) * left;
      }
      facts_.lines = run.firstLine + run.lines - 1;
      last_.number = facts_.lines;
      last_.offset = end - run.lineLength;
      return;
    }
  }
}

void LineChecker::OnConfigEnd(const ConfigEnd& end) {
  if (lastCString_.number != 0) {
    Finding finding = MakeFinding(
        Code::kNoFinalLineBreak, lastCString_.View(), lastCStringLength_ + 1,
        "the last \"CString=\" line has no line break, so the output's last line has none",
        "end the line with a line break");
    // Where a Ctrl-Z cuts the line, removing the Ctrl-Z is the fix.
    if (!(end.atCtrlZ && end.bytesPastCtrlZ)) {
      finding.edits.push_back(LineEdit(lastCStringLength_, 0, "\n"));
    }
    findings_.Add(std::move(finding));
  }
  // A line a Ctrl-Z cuts goes on past it: its fixes are not certain.
  if (end.atCtrlZ && end.bytesPastCtrlZ && last_.number != 0 && !last_.endsWithLineBreak) {
    for (Finding& finding : findings_.Kept()) {
      if (finding.line == last_.number) {
        finding.edits.clear();
      }
    }
  }
  CheckCtrlZ(end);
}

void LineChecker::OnOutFile(const LineSeen& line) {
  const LineView view = ViewOf(line);
  const uint64_t valueColumn = kOutFileKey.size() + 1;
  if (facts_.anyOutFile) {
    const std::string first(facts_.outFile.held.substr(kOutFileKey.size()));
    const std::string_view name = line.head.substr(kOutFileKey.size());
    const std::string told = std::string("only the first \"OutFile=\" line counts (line ") +
                             std::to_string(facts_.outFile.number) + "): this one is ignored";
    if (!facts_.outFile.cut && line.textLength == line.head.size() && first == name) {
      findings_.Add(MakeFinding(Code::kOutfileLater, view, 1, told));
    } else {
      findings_.Add(MakeFinding(
          Code::kOutfileConflict, view, valueColumn,
          told + ": zp5 writes " + first + ", not " + std::string(name),
          "remove this line, or write this name in line " + std::to_string(facts_.outFile.number)));
    }
    return;
  }
  facts_.anyOutFile = true;
  facts_.outFile = KeptOf(line);
  if (line.textLength == kOutFileKey.size()) {
    findings_.Add(MakeFinding(Code::kEmptyOutfile, view, valueColumn,
                              "the output name is empty: zp5 stops with " +
                                  QuotedStop(kCannotOpenOutput, kStatusOutFileFails),
                              "write the name after \"OutFile=\""));
    return;
  }
  const std::string_view name = line.head.substr(kOutFileKey.size());
  std::string meant;
  CheckNameHabits(line, name, meant);
  CheckOutFileSpace(line, name, meant);
}

// The output name's habits (habits.h); `meant` is set to the name meant
// where that is certain.
void LineChecker::CheckNameHabits(const LineSeen& line, std::string_view name, std::string& meant) {
  const bool cut = line.textLength > line.head.size();
  const uint64_t nameLength = line.textLength - kOutFileKey.size();
  for (const NameHabit& habit : FindNameHabits(name, cut, configName_, kBackslashSeparates)) {
    Finding finding = MakeFinding(habit.code, ViewOf(line), kOutFileKey.size() + 1 + habit.column,
                                  habit.message, habit.fix);
    if (habit.certain) {
      meant = habit.meant;
      finding.edits.push_back(LineEdit(kOutFileKey.size(), nameLength, habit.meant));
    }
    findings_.Add(std::move(finding));
  }
}

void LineChecker::CheckOutFileSpace(const LineSeen& line, std::string_view name,
                                    const std::string& meant) {
  const uint64_t valueColumn = kOutFileKey.size() + 1;
  const bool cut = line.textLength > line.head.size();
  const bool spaceFirst = IsSpaceOrTab(name.front());
  const bool spaceLast = !cut && IsSpaceOrTab(name.back());
  if (!spaceFirst && !spaceLast) {
    return;
  }
  std::size_t from = 0;
  std::size_t to = name.size();
  while (from < to && IsSpaceOrTab(name[from])) {
    ++from;
  }
  while (!cut && to > from && IsSpaceOrTab(name[to - 1])) {
    --to;
  }
  const uint64_t column = spaceFirst ? valueColumn : valueColumn + to;
  std::string fixed = meant;
  if (fixed.empty() && !cut && from < to) {
    fixed = std::string(name.substr(from, to - from));
  }
  Finding finding = MakeFinding(Code::kOutfileSpace, ViewOf(line), column,
                                std::string("the output name ") +
                                    (spaceFirst && spaceLast ? "begins and ends"
                                     : spaceFirst            ? "begins"
                                                             : "ends") +
                                    " with white space, which is part of the file's name",
                                fixed.empty() ? std::string() : "write 'OutFile=" + fixed + "'");
  if (!fixed.empty()) {
    finding.edits.push_back(
        LineEdit(kOutFileKey.size(), line.textLength - kOutFileKey.size(), fixed));
  }
  findings_.Add(std::move(finding));
}

void LineChecker::OnCString(const LineSeen& line) {
  // A last "CString=" with nothing after the key writes no line at all.
  if (!facts_.anyMin && (line.endsWithLineBreak || line.textLength > kCStringKey.size())) {
    ++facts_.leaderLines;
  }
  if (line.endsWithLineBreak || line.textLength == kCStringKey.size()) {
    lastCString_ = {};
  } else {
    lastCString_ = KeptOf(line);
    lastCStringLength_ = line.textLength;
  }
}

void LineChecker::OnValue(const LineSeen& line) {
  const LineView view = ViewOf(line);
  if (facts_.anyMin) {
    if (line.kind == LineKind::kMax) {
      findings_.Add(
          MakeFinding(Code::kMaxzp5AfterMinzp5, view, 1,
                      std::string("a \"maxZP5=\" line after the first \"minZP5=\" line (line ") +
                          std::to_string(facts_.min.number) + ") is skipped",
                      std::string("move it before line ") + std::to_string(facts_.min.number)));
    } else {
      const std::string told = std::string("only the first \"minZP5=\" line counts (line ") +
                               std::to_string(facts_.min.number) + "): this one is ignored";
      if (SameNumber(facts_.min, line)) {
        findings_.Add(MakeFinding(Code::kMinzp5Later, view, 1, told));
      } else {
        findings_.Add(MakeFinding(
            Code::kMinzp5Conflict, view, kMinKey.size() + 1,
            told + ": zp5 takes minZP5=" + ValueText(facts_.min.held) + ", not " +
                ValueText(line.head),
            "remove this line, or write its value in line " + std::to_string(facts_.min.number)));
      }
    }
    return;
  }
  // A value zp5 reads.
  if (numberRead_) {
    number_.End(view, findings_);
  }
  CheckValueChars(line);
  if (line.kind == LineKind::kMin) {
    cText_.SetLeaderLines(facts_.leaderLines);
    facts_.anyMin = true;
    facts_.min = KeptOf(line);
    facts_.max = lastMax_;
    return;
  }
  if (lastMax_.number != 0) {
    const std::string told = std::string("this \"maxZP5=\" line is replaced by the one at line ") +
                             std::to_string(line.number);
    if (SameNumber(lastMax_, line)) {
      findings_.Add(MakeFinding(Code::kMaxzp5Replaced, lastMax_.View(), 1, told));
    } else {
      findings_.Add(MakeFinding(
          Code::kMaxzp5Conflict, lastMax_.View(), kMaxKey.size() + 1,
          told + ": zp5 takes maxZP5=" + ValueText(line.head) + ", not " + ValueText(lastMax_.held),
          "remove the line that is not meant"));
    }
  }
  lastMax_ = KeptOf(line);
}

void LineChecker::OnSkipped(const LineSeen& line) {
  std::string_view text = line.head;
  if (line.number == 1) {
    const Utf16Order order = GetUtf16Order(text);
    if (order != Utf16Order::kNone) {
      utf16_ = true;
      findings_.Add(MakeFinding(
          Code::kUtf16, ViewOf(line), 1,
          std::string("the file is UTF-16 text (") +
              (order == Utf16Order::kLittleEndian ? "little-endian" : "big-endian") +
              ", as some editors save \"Unicode\"): zp5 reads bytes, and finds no key in it",
          "save the file as UTF-8 or ASCII"));
    }
  }
  if (utf16_) {
    return;
  }
  if (line.number == 1 && text.substr(0, kBom.size()) == kBom) {
    text.remove_prefix(kBom.size());
    const LineKind hidden = GetLineKind(text);
    std::string message = "the file starts with a UTF-8 byte order mark, so its first line";
    message += hidden == LineKind::kSkipped ? " cannot start with a key"
                                            : std::string(" has no key: zp5 skips \"") +
                                                  std::string(text.substr(0, 8)) + "...\"";
    Finding finding = MakeFinding(Code::kBom, ViewOf(line), 1, std::move(message),
                                  "save the file without a byte order mark");
    finding.edits.push_back(LineEdit(0, kBom.size(), ""));
    findings_.Add(std::move(finding));
    if (hidden != LineKind::kSkipped) {
      return;
    }
  }
  CheckAllowComment(line, text);
  // A comment may hold anything, a key commented out included.
  if (IsCommentLine(text)) {
    return;
  }
  const uint64_t offset = line.head.size() - text.size();
  // Only a byte beyond ASCII near the start can hide a key: most lines
  // hold none there, and are spared the look.
  if (!HasByteBeyondAscii(text) || !CheckHiddenKey(line, text, offset)) {
    CheckNearKey(line, text, offset);
  }
}

// A finding about a skipped line, whose fix is the line `meant` in its place.
void LineChecker::AddLineFinding(const LineSeen& line, Code code, uint64_t column,
                                 std::string message, std::string meant) {
  const bool whole = line.textLength == line.head.size();
  KeyCandidates* candidates = nullptr;
  switch (GetLineKind(meant)) {
    case LineKind::kOutFile:
      candidates = &facts_.outFileMeant;
      break;
    case LineKind::kMax:
      candidates = &facts_.maxMeant;
      break;
    case LineKind::kMin:
      candidates = &facts_.minMeant;
      break;
    default:
      break;
  }
  if (candidates != nullptr && candidates->count++ == 0) {
    candidates->first = KeptOf(line);
    candidates->column = column;
    candidates->meant = meant;
  }
  Finding finding = MakeFinding(
      code, ViewOf(line), column, std::move(message),
      whole ? "write '" + meant + "'"
            : "write '" + meant.substr(0, meant.find('=') + 1) + "' at the very start of the line");
  if (whole) {
    // A last line without a line break gets one: a name would lose its last
    // byte, and a copied line would end the output without one.
    if (!line.endsWithLineBreak) {
      meant += '\n';
    }
    finding.edits.push_back(LineEdit(0, line.textLength, std::move(meant)));
  }
  findings_.Add(std::move(finding));
}

// The line as a key zp5 reads, when it is one but for another separator:
// "maxZP5: 100", "\"maxZP5\": 100,", "maxZP5 100".
bool LineChecker::CheckSeparator(const LineSeen& line, std::string_view text, uint64_t offset) {
  std::size_t at = 0;
  while (at < text.size() && IsSpaceOrTab(text[at])) {
    ++at;
  }
  if (!MayHaveSeparatorHabit(text.substr(at))) {
    return false;
  }
  SeparatorHabit habit;
  if (!FindSeparatorHabit(text.substr(at), habit)) {
    return false;
  }
  const std::string name(habit.key.substr(0, habit.key.size() - 1));
  std::string message = "this line is skipped: ";
  if (at != 0) {
    message += "a key counts only at the very start of a line, and ";
  }
  message += std::string(habit.habit) + " stands where zp5 needs '=' right after \"" + name + "\"";
  AddLineFinding(line, Code::kNearKey, offset + at + habit.column + 1, std::move(message),
                 std::move(habit.line));
  return true;
}

// A skipped line that would be a key but for a byte order mark at its start
// (two files joined) or a character that looks like ASCII or shows as
// nothing: "\xc2\xa0maxZP5=100", "m\xd0\xb0xZP5=100".
bool LineChecker::CheckHiddenKey(const LineSeen& line, std::string_view text, uint64_t offset) {
  if (text.substr(0, kBom.size()) == kBom) {
    const LineKind hidden = GetLineKind(text.substr(kBom.size()));
    Finding finding = MakeFinding(
        Code::kBomInside, ViewOf(line), offset + 1,
        std::string("a UTF-8 byte order mark inside the file (files joined?)") +
            (hidden != LineKind::kSkipped ? ": it hides the key at the start of this line, so "
                                            "zp5 skips the line"
                                          : ""),
        "remove the byte order mark");
    finding.edits.push_back(LineEdit(offset, kBom.size(), ""));
    findings_.Add(std::move(finding));
    return true;
  }
  const std::size_t equals = std::min(text.find('='), text.size());
  std::size_t first = 0;
  LookalikeChar c;
  while (first < equals && !GetLookalikeChar(text.substr(first), c)) {
    ++first;
  }
  if (first == equals) {
    return false;
  }
  bool changed = false;
  const std::string folded = FoldLookalikes(text, false, changed);
  std::string meant;
  NearKey near;
  SeparatorHabit habit;
  if (GetLineKind(folded) != LineKind::kSkipped) {
    meant = folded;
  } else if (FindSeparatorHabit(folded, habit)) {
    meant = habit.line;
  } else if (FindNearKey(folded, near)) {
    std::string_view value = std::string_view(folded).substr(near.equals + 1);
    while (near.meant->number && !value.empty() && IsSpaceOrTab(value.front())) {
      value.remove_prefix(1);
    }
    meant = std::string(near.meant->key) + std::string(value);
  } else {
    return false;
  }
  const std::string key = meant.substr(0, meant.find('=') + 1);
  AddLineFinding(
      line, c.invisible ? Code::kInvisibleChar : Code::kLookalikeChar, offset + first + 1,
      DescribeChar(c) + " hides the key \"" + key + "\": zp5 reads ASCII only, and skips this line",
      std::move(meant));
  return true;
}

// Characters in a value zp5 reads that look like ASCII ones or show as
// nothing: "maxZP5=\xe2\x88\x92" "5" (a minus sign), fullwidth digits.
void LineChecker::CheckValueChars(const LineSeen& line) {
  const std::string_view key = KeyOf(line.kind);
  const std::string_view value = line.head.substr(std::min(key.size(), line.head.size()));
  Finding finding;
  for (std::size_t i = 0; i < value.size(); ++i) {
    LookalikeChar c;
    if (!GetLookalikeChar(value.substr(i), c)) {
      continue;
    }
    if (finding.edits.empty()) {
      bool changed = false;
      finding = MakeFinding(
          c.invisible ? Code::kInvisibleChar : Code::kLookalikeChar, ViewOf(line),
          key.size() + i + 1,
          DescribeChar(c) + " in the value: zp5 reads ASCII only, so the number ends before it",
          line.textLength == line.head.size()
              ? "write '" + std::string(key) + FoldLookalikes(value, false, changed) + "'"
              : std::string());
    }
    finding.edits.push_back(
        LineEdit(key.size() + i, c.size, c.ascii == 0 ? "" : std::string(1, c.ascii)));
    i += c.size - 1;
  }
  if (!finding.edits.empty()) {
    findings_.Add(std::move(finding));
  }
}

// A skipped line that was plainly meant as a key: " minZP5=3", "MaxZP5=5",
// "maxZP5 = 100", "maxZP=1", "CStrng=x".
void LineChecker::CheckNearKey(const LineSeen& line, std::string_view text, uint64_t offset) {
  NearKey near;
  if (!FindNearKey(text, near)) {
    std::size_t at = 0;
    while (at < text.size() && IsSpaceOrTab(text[at])) {
      ++at;
    }
    if (MayHaveSeparatorHabit(text.substr(at)) && CheckSeparator(line, text, offset)) {
      return;
    }
    CheckMistypedKey(line, text, offset);
    return;
  }
  // Past the findings kept, a line of a file of many is only counted.
  if (findings_.IsFull(Code::kNearKey) && near.meant->key == kCStringKey) {
    findings_.Count(Code::kNearKey);
    return;
  }
  if (findings_.IsFull(Code::kNearKey)) {
    KeyCandidates& candidates = near.meant->key == kOutFileKey ? facts_.outFileMeant
                                : near.meant->key == kMaxKey   ? facts_.maxMeant
                                                               : facts_.minMeant;
    if (candidates.count != 0) {
      ++candidates.count;
      findings_.Count(Code::kNearKey);
      return;
    }
  }
  const std::size_t at = near.at;
  const std::size_t nameEnd = near.nameEnd;
  const std::size_t equals = near.equals;
  const std::string_view name = text.substr(at, nameEnd - at);
  const KeyName* const meant = near.meant;
  std::string message = "this line is skipped: ";
  uint64_t column = offset + at + 1;
  if (at != 0) {
    message += "a key counts only at the very start of a line";
    column = offset + 1;
  } else if (nameEnd != equals) {
    message +=
        std::string("white space before '=' hides the key \"") + std::string(meant->key) + "\"";
  } else if (name.size() == meant->name.size() &&
             std::equal(name.begin(), name.end(), meant->name.begin(),
                        [](char x, char y) { return Lower(x) == Lower(y); })) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) of
    // "..." + std::string.
    message.append("keys are case-sensitive, and \"").append(name).append("=\" is not \"");
    message.append(meant->key).append("\"");
  } else {
    message.append("\"").append(name).append("=\" is no key; \"");
    message.append(meant->key).append("\" was meant");
  }
  std::string_view value = text.substr(equals + 1);
  // "maxZP5 => 100", "maxZP5 == 100": the other format's separator is whole.
  if (!value.empty() && (value.front() == '>' || value.front() == '=')) {
    value.remove_prefix(1);
    while (!value.empty() && IsSpaceOrTab(value.front())) {
      value.remove_prefix(1);
    }
  }
  // "key = value" is "key=value": a number skips blanks anyway, a name never
  // begins with one, and a copied text loses the blank that matched the one
  // before the '='.
  if (meant->number || meant->key == kOutFileKey) {
    while (!value.empty() && IsSpaceOrTab(value.front())) {
      value.remove_prefix(1);
    }
  } else if (nameEnd != equals && !value.empty() && IsSpaceOrTab(value.front())) {
    value.remove_prefix(1);
  }
  AddLineFinding(line, Code::kNearKey, column, std::move(message),
                 std::string(meant->key) + std::string(value));
}

// A key as another tool or a slip of the hand writes it, where the near-key
// and separator checks found none (FindMistypedKey). The bulk search passes
// only lines its glance rules out, so a line it would pass is left alone
// here too.
void LineChecker::CheckMistypedKey(const LineSeen& line, std::string_view text, uint64_t offset) {
  MistypedKey key;
  if (!GlanceLooksAt(text) || !FindMistypedKey(text, key)) {
    return;
  }
  AddLineFinding(line, Code::kNearKey, offset + key.column + 1,
                 "this line is skipped: " + key.message, std::move(key.line));
}

// "; zp5-check: allow wrap,bom": the codes it names are silenced for the
// whole file. Any skipped line may hold it; a comment mark before it is
// usual.
void LineChecker::CheckAllowComment(const LineSeen& line, std::string_view text) {
  const auto skipBlanks = [&text] {
    while (!text.empty() && IsSpaceOrTab(text.front())) {
      text.remove_prefix(1);
    }
  };
  skipBlanks();
  while (!text.empty() && (text.front() == ';' || text.front() == '#' || text.front() == '/')) {
    text.remove_prefix(1);
  }
  skipBlanks();
  if (text.substr(0, kAllowWords.size()) != kAllowWords) {
    return;
  }
  text.remove_prefix(kAllowWords.size());
  skipBlanks();
  constexpr std::string_view kNextLine = "allow-next-line";
  const bool nextLine = text.substr(0, kNextLine.size()) == kNextLine;
  const std::size_t wordSize = nextLine ? kNextLine.size() : 5;
  if ((!nextLine && text.substr(0, 5) != "allow") || text.size() == wordSize ||
      !IsSpaceOrTab(text[wordSize])) {
    return;
  }
  text.remove_prefix(wordSize);
  while (!text.empty()) {
    skipBlanks();
    const std::size_t end = std::min(text.find(','), text.size());
    std::string_view word = text.substr(0, end);
    while (!word.empty() && IsSpaceOrTab(word.back())) {
      word.remove_suffix(1);
    }
    Code code{};
    if (FindCode(word, code)) {
      if (nextLine) {
        findings_.AllowOnLine(line.number + 1, code);
      } else {
        findings_.Allow(code);
      }
    } else if (!word.empty()) {
      const auto column = static_cast<uint64_t>(word.data() - line.head.data()) + 1;
      findings_.Add(
          MakeFinding(Code::kUnknownCode, ViewOf(line), column,
                      "'" + std::string(word) + "' is no code of zp5-check: it silences nothing",
                      "see 'zp5-check --help' or the manual page for the codes"));
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// A CR that ends no line, before a key: "OutFile=t.c\rmaxZP5=100". The fix
// puts an LF after each lone CR of the line, where all of them are known.
void LineChecker::CheckLoneCrs(const LineSeen& line) {
  const uint64_t end = line.offset + line.length;
  const auto [first, last] = crs_.In(line.offset, end);
  const LoneCr* key = first;
  while (key != last && !LooksLikeKey(key->after)) {
    ++key;
  }
  if (key == last) {
    return;
  }
  // The CR takes no column: the key after it starts where the CR stands.
  const uint64_t column = key->offset - line.offset - static_cast<uint64_t>(key - first) + 1;
  Finding finding = MakeFinding(
      Code::kCrLineEnd, ViewOf(line), column,
      "a CR byte alone ends no line for zp5 (old Mac OS line ends?): it drops the CR, so the "
      "key after it is read as part of line " +
          std::to_string(line.number),
      "end each line with LF or CR LF");
  if (crs_.AllKeptBefore(end)) {
    for (const LoneCr* cr = first; cr != last; ++cr) {
      finding.edits.push_back({cr->offset + 1, 0, "\n"});  // the file's offsets already
    }
  }
  findings_.Add(std::move(finding));
}

// A Ctrl-Z ends the file for zp5; only bytes after it make it a finding,
// other than the line breaks of an editor's end-of-file mark (CR LF,
// Ctrl-Z, CR LF).
void LineChecker::CheckCtrlZ(const ConfigEnd& end) {
  if (!end.atCtrlZ || !end.bytesPastCtrlZ) {
    return;
  }
  // The Ctrl-Z stands after the last line read, or inside it.
  LineView at{last_.number, lastHead_, last_.textLength > lastHead_.size(), last_.offset,
              end.offset - last_.offset};
  uint64_t column = last_.textLength + 1;
  if (last_.number == 0 || last_.endsWithLineBreak) {
    at = {facts_.lines + 1, {}, false, end.offset, 0};
    column = 1;
  }
  Finding finding = MakeFinding(Code::kCtrlZ, at, column,
                                "a Ctrl-Z byte ends the file for zp5: the bytes after it are "
                                "never read",
                                "remove the Ctrl-Z byte");
  finding.edits.push_back({end.offset, 1, ""});  // the file's offset already
  findings_.Add(std::move(finding));
}

}  // namespace zp5::check
