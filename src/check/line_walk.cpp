// The line walk.
#include "check/line_walk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <string_view>

#include "check/number_findings.h"
#include "config_scans.h"
#include "dos_text_in.h"
#include "line_marks.h"
#include "program_state.h"

namespace zp5::check {

namespace {

constexpr std::string_view kBom = "\xef\xbb\xbf";
constexpr std::string_view kAllowWords = "zp5-check:";

// The keys by name, without their "=", for the near-key test.
struct KeyName {
  std::string_view key;    ///< with "="
  std::string_view name;   ///< without
  std::string_view lower;  ///< the name in lower case
  bool number;             ///< the value is a number: white space before it does not matter
};
constexpr std::array<KeyName, 4> kKeys = {{
    {kOutFileKey, "OutFile", "outfile", false},
    {kCStringKey, "CString", "cstring", false},
    {kMaxKey, "maxZP5", "maxzp5", true},
    {kMinKey, "minZP5", "minzp5", true},
}};
// A name one edit away from a key's has this many bytes at least and at most.
constexpr std::size_t kShortestNearName = 5;
constexpr std::size_t kLongestNearName = 8;

enum class LineKind : uint8_t { kOutFile, kCString, kMax, kMin, kOther };

LineKind GetLineKind(std::string_view start) {
  if (StartsWithKey(start, kCStringKey)) {
    return LineKind::kCString;
  }
  if (StartsWithKey(start, kOutFileKey)) {
    return LineKind::kOutFile;
  }
  if (StartsWithKey(start, kMaxKey)) {
    return LineKind::kMax;
  }
  if (StartsWithKey(start, kMinKey)) {
    return LineKind::kMin;
  }
  return LineKind::kOther;
}

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// ASCII letters only: the keys are ASCII, and the locale plays no part.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when a and b are equal or one edit apart (one byte replaced, added
// or removed).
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
  // The first difference: replaced (same sizes) or added in b. A byte loop:
  // the names are short, and a library comparison costs more to call.
  for (std::size_t j = a.size() == b.size() ? i + 1 : i, k = i + 1; j < a.size(); ++j, ++k) {
    if (a[j] != b[k]) {
      return false;
    }
  }
  return true;
}
// A line in the walk: its number and first bytes.
struct Line {
  uint64_t number = 0;
  std::string held;     // the first kShownBytes bytes, without the line break
  uint64_t length = 0;  // bytes without the line break
  bool endsWithLineBreak = false;
  LineView View() const { return {number, held, length > held.size()}; }
  KeptLine Kept() const { return {number, held, length > held.size()}; }
};

class Walk {
 public:
  Walk(DosTextIn& in, FindingList& findings) : in_(in), findings_(findings) {}

  void Run();
  LineFacts& facts() { return facts_; }

 private:
  // Reads the line whose first part is `first` to its end, handing every
  // part to onPart.
  template <class OnPart>
  void ReadLine(std::string_view first, bool complete, const OnPart& onPart);
  void ReadLine(std::string_view first, bool complete) {
    ReadLine(first, complete, [](std::string_view) {});
  }

  void SkipPlainLines();
  void OnOutFile(std::string_view first, bool complete);
  void OnCString(std::string_view first, bool complete);
  void OnNumber(std::string_view first, bool complete, LineKind kind);
  void OnOther(std::string_view first, bool complete);
  void CheckNearKey(std::string_view text, uint64_t offset);
  void CheckAllowComment(std::string_view text);
  void CheckCtrlZ();

  DosTextIn& in_;
  FindingList& findings_;
  LineFacts facts_;
  Line line_;
  KeptLine lastMax_;      // the "maxZP5=" line before the first "minZP5=" so far
  KeptLine lastCString_;  // the last "CString=" line, when it has no line break
  uint64_t lastCStringLength_ = 0;
  NumberScan number_;
};

template <class OnPart>
void Walk::ReadLine(std::string_view first, bool complete, const OnPart& onPart) {
  line_.held.clear();
  line_.length = 0;
  line_.endsWithLineBreak = false;
  std::string_view part = first;
  for (;;) {
    const bool breaks = !part.empty() && part.back() == '\n';
    const std::string_view text = breaks ? part.substr(0, part.size() - 1) : part;
    if (line_.held.size() < kShownBytes) {
      line_.held.append(text.substr(0, kShownBytes - line_.held.size()));
    }
    line_.length += text.size();
    line_.endsWithLineBreak = breaks;
    onPart(part);
    if (complete || !GetDosLinePiece(in_, part, complete)) {
      break;
    }
  }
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
  char lower[kLongestNearName] = {};
  std::transform(text.begin() + static_cast<std::ptrdiff_t>(at),
                 text.begin() + static_cast<std::ptrdiff_t>(nameEnd), lower, Lower);
  const std::string_view name(lower, nameSize);
  // One edit leaves one of the first two bytes where it was, or moves it by
  // one: a quick test that spares most names the whole comparison.
  const auto mayBe = [name](std::string_view key) {
    return name[0] == key[0] || name[1] == key[1] || name[0] == key[1] || name[1] == key[0];
  };
  const auto meant = std::find_if(kKeys.begin(), kKeys.end(), [name, mayBe](const KeyName& k) {
    return mayBe(k.lower) && WithinOneEdit(name, k.lower);
  });
  if (meant == kKeys.end()) {
    return false;
  }
  near = {at, nameEnd, equals, &*meant};
  return true;
}

// True when a skipped line is an allow-comment or a near key: only those
// need a look of their own. An allow-comment's words come first, after
// blanks and comment marks.
bool MayBeRemarkable(std::string_view line) {
  NearKey near;
  if (FindNearKey(line, near)) {
    return true;
  }
  std::size_t at = 0;
  while (at < line.size() &&
         (IsSpaceOrTab(line[at]) || line[at] == ';' || line[at] == '#' || line[at] == '/')) {
    ++at;
  }
  return line.substr(at, kAllowWords.size()) == kAllowWords;
}

// The complete lines that follow in the current chunk and hold nothing to
// find but their number, passed over in bulk as zp5's own scans pass over
// "CString=" lines: "CString=" lines, and lines without a key that can be
// neither an allow-comment nor a near key. Only where the chunk's line marks
// are whole (see PutDosLineValues), and never the first line (it may start
// with a byte order mark); every other line goes through GetDosLineStart.
void Walk::SkipPlainLines() {
  if (in_.kind == ChunkKind::kOther || in_.next == in_.end || facts_.lines == 0) {
    return;
  }
  const char* const chunk = in_.chunk;
  const auto size = static_cast<std::size_t>(in_.end - chunk);
  auto start = static_cast<std::size_t>(in_.next - chunk);
  const std::size_t words = (size + 63) / 64;
  std::size_t word = start / 64;
  uint64_t marks = in_.newlines[word] & (~uint64_t{0} << (start % 64));
  uint64_t cStrings = 0;
  uint64_t others = 0;
  for (;;) {
    while (marks == 0 && ++word < words) {
      marks = in_.newlines[word];
    }
    if (marks == 0) {
      break;
    }
    const std::size_t newline = word * 64 + static_cast<std::size_t>(std::countr_zero(marks));
    const std::string_view line(chunk + start, newline + 1 - start);
    const LineKind kind = GetLineKind(line);
    if (kind == LineKind::kCString) {
      ++cStrings;
    } else if (kind == LineKind::kOther && !MayBeRemarkable(line)) {
      ++others;
    } else {
      break;
    }
    marks &= marks - 1;
    start = newline + 1;
  }
  in_.next = chunk + start;
  facts_.lines += cStrings + others;
  (facts_.anyMin ? facts_.trailerLines : facts_.leaderLines) += cStrings;
  if (cStrings != 0) {
    lastCString_ = {};  // each ended with its line break
  }
}

void Walk::Run() {
  std::string_view first;
  bool complete = false;
  for (;;) {
    SkipPlainLines();
    if (!GetDosLineStart(in_, first, complete)) {
      break;
    }
    line_.number = ++facts_.lines;
    switch (GetLineKind(first)) {
      case LineKind::kOutFile:
        OnOutFile(first, complete);
        break;
      case LineKind::kCString:
        OnCString(first, complete);
        break;
      case LineKind::kMax:
        OnNumber(first, complete, LineKind::kMax);
        break;
      case LineKind::kMin:
        OnNumber(first, complete, LineKind::kMin);
        break;
      case LineKind::kOther:
        OnOther(first, complete);
        break;
    }
  }
  facts_.readFailed = in_.readFailed;
  if (lastCString_.number != 0) {
    findings_.Add(MakeFinding(
        Code::kNoFinalLineBreak, lastCString_.View(), lastCStringLength_ + 1,
        "the last \"CString=\" line has no line break, so the output's last line has none",
        "end the line with a line break"));
  }
  CheckCtrlZ();
}

void Walk::OnOutFile(std::string_view first, bool complete) {
  ReadLine(first, complete);
  const LineView view = line_.View();
  const uint64_t valueColumn = kOutFileKey.size() + 1;
  if (facts_.anyOutFile) {
    findings_.Add(MakeFinding(Code::kOutfileLater, view, 1,
                              std::string("only the first \"OutFile=\" line counts (line ") +
                                  std::to_string(facts_.outFile.number) +
                                  "): this one is ignored"));
    return;
  }
  facts_.anyOutFile = true;
  facts_.outFile = line_.Kept();
  const std::string_view name = std::string_view(line_.held).substr(kOutFileKey.size());
  const uint64_t nameLength = line_.length - kOutFileKey.size();
  if (nameLength == 0) {
    findings_.Add(MakeFinding(Code::kEmptyOutfile, view, valueColumn,
                              "the output name is empty: zp5 stops with \"Cannot open output "
                              "file.\", status 2",
                              "write the name after \"OutFile=\""));
    return;
  }
  const bool cut = view.cut;
  const bool spaceFirst = IsSpaceOrTab(name.front());
  const bool spaceLast = !cut && IsSpaceOrTab(name.back());
  if (spaceFirst || spaceLast) {
    std::size_t from = 0;
    std::size_t to = name.size();
    while (from < to && IsSpaceOrTab(name[from])) {
      ++from;
    }
    while (!cut && to > from && IsSpaceOrTab(name[to - 1])) {
      --to;
    }
    const uint64_t column = spaceFirst ? valueColumn : valueColumn + to;
    std::string fix;
    if (!cut && from < to) {
      fix = std::string("write 'OutFile=") + std::string(name.substr(from, to - from)) + "'";
    }
    findings_.Add(MakeFinding(Code::kOutfileSpace, view, column,
                              std::string("the output name ") +
                                  (spaceFirst && spaceLast ? "begins and ends"
                                   : spaceFirst            ? "begins"
                                                           : "ends") +
                                  " with white space, which is part of the file's name",
                              std::move(fix)));
  }
}

void Walk::OnCString(std::string_view first, bool complete) {
  ReadLine(first, complete);
  // A last "CString=" with nothing after the key writes no line at all.
  if (line_.endsWithLineBreak || line_.length > kCStringKey.size()) {
    ++(facts_.anyMin ? facts_.trailerLines : facts_.leaderLines);
  }
  if (line_.endsWithLineBreak || line_.length == kCStringKey.size()) {
    lastCString_ = {};
  } else {
    lastCString_ = line_.Kept();
    lastCStringLength_ = line_.length;
  }
}

void Walk::OnNumber(std::string_view first, bool complete, LineKind kind) {
  const std::string_view key = kind == LineKind::kMax ? kMaxKey : kMinKey;
  if (facts_.anyMin) {
    ReadLine(first, complete);
    if (kind == LineKind::kMax) {
      findings_.Add(
          MakeFinding(Code::kMaxzp5AfterMinzp5, line_.View(), 1,
                      std::string("a \"maxZP5=\" line after the first \"minZP5=\" line (line ") +
                          std::to_string(facts_.min.number) + ") is skipped",
                      std::string("move it before line ") + std::to_string(facts_.min.number)));
    } else {
      findings_.Add(MakeFinding(Code::kMinzp5Later, line_.View(), 1,
                                std::string("only the first \"minZP5=\" line counts (line ") +
                                    std::to_string(facts_.min.number) + "): this one is ignored"));
    }
    return;
  }
  // A value zp5 reads.
  number_.Start(key.size() + 1);
  bool firstPart = true;
  ReadLine(first, complete, [&](std::string_view part) {
    number_.Put(firstPart ? part.substr(key.size()) : part);
    firstPart = false;
  });
  number_.End(line_.View(), findings_);
  if (kind == LineKind::kMin) {
    facts_.anyMin = true;
    facts_.min = line_.Kept();
    facts_.max = lastMax_;
    return;
  }
  if (lastMax_.number != 0) {
    findings_.Add(MakeFinding(Code::kMaxzp5Replaced, lastMax_.View(), 1,
                              std::string("this \"maxZP5=\" line is replaced by the one at line ") +
                                  std::to_string(line_.number)));
  }
  lastMax_ = line_.Kept();
}

void Walk::OnOther(std::string_view first, bool complete) {
  ReadLine(first, complete);
  std::string_view text = line_.held;
  if (line_.number == 1 && text.substr(0, kBom.size()) == kBom) {
    text.remove_prefix(kBom.size());
    const LineKind hidden = GetLineKind(text);
    std::string message = "the file starts with a UTF-8 byte order mark, so its first line";
    message += hidden == LineKind::kOther ? " cannot start with a key"
                                          : std::string(" has no key: zp5 skips \"") +
                                                std::string(text.substr(0, 8)) + "...\"";
    findings_.Add(MakeFinding(Code::kBom, line_.View(), 1, std::move(message),
                              "save the file without a byte order mark"));
    if (hidden != LineKind::kOther) {
      return;
    }
  }
  CheckAllowComment(text);
  CheckNearKey(text, line_.held.size() - text.size());
}

// A skipped line that was plainly meant as a key: " minZP5=3", "MaxZP5=5",
// "maxZP5 = 100", "maxZP=1", "CStrng=x".
void Walk::CheckNearKey(std::string_view text, uint64_t offset) {
  NearKey near;
  if (!FindNearKey(text, near)) {
    return;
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
  if (meant->number) {
    while (!value.empty() && IsSpaceOrTab(value.front())) {
      value.remove_prefix(1);
    }
  }
  std::string fix = std::string("write '") + std::string(meant->key);
  if (line_.length > line_.held.size()) {
    fix += "' at the very start of the line";
  } else {
    fix += std::string(value) + "'";
  }
  findings_.Add(
      MakeFinding(Code::kNearKey, line_.View(), column, std::move(message), std::move(fix)));
}

// "; zp5-check: allow wrap,bom": the codes it names are silenced for the
// whole file. Any skipped line may hold it; a comment mark before it is
// usual.
void Walk::CheckAllowComment(std::string_view text) {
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
  if (text.substr(0, 5) != "allow" || text.size() == 5 || !IsSpaceOrTab(text[5])) {
    return;
  }
  text.remove_prefix(5);
  while (!text.empty()) {
    skipBlanks();
    const std::size_t end = std::min(text.find(','), text.size());
    std::string_view word = text.substr(0, end);
    while (!word.empty() && IsSpaceOrTab(word.back())) {
      word.remove_suffix(1);
    }
    Code code{};
    if (FindCode(word, code)) {
      findings_.Allow(code);
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// A Ctrl-Z ends the file for zp5; only bytes after it make it a finding.
void Walk::CheckCtrlZ() {
  if (!in_.endsAtCtrlZ || in_.readFailed) {
    return;
  }
  const auto at = static_cast<std::size_t>(in_.end - in_.chunk);
  bool moreBytes = at + 1 < static_cast<PredictionHost*>(in_.host)->lastReadSize();
  if (!moreBytes) {
    char byte = 0;
    moreBytes = in_.host->ReadInput(&byte, 1).status == ReadStatus::kData;
  }
  if (!moreBytes) {
    return;
  }
  // The Ctrl-Z stands after the last line read, or inside it.
  Line& line = line_;
  if (line.number == 0 || line.endsWithLineBreak) {
    line.number = facts_.lines + 1;
    line.held.clear();
    line.length = 0;
  }
  findings_.Add(MakeFinding(Code::kCtrlZ, line.View(), line.length + 1,
                            "a Ctrl-Z byte ends the file for zp5: the bytes after it are never "
                            "read",
                            "remove the Ctrl-Z byte"));
}

}  // namespace

LineFacts WalkLines(PredictionHost& host, FindingList& findings) {
  // A stream's buffers are large: one for the walks of a process.
  static const std::unique_ptr<DosTextIn> in = std::make_unique<DosTextIn>();
  in->host = &host;
  in->isOpen = false;
  if (!OpenDosTextIn(*in, IniFileName)) {
    LineFacts facts;
    facts.readFailed = true;
    return facts;
  }
  Walk walk(*in, findings);
  walk.Run();
  CloseDosTextIn(*in);
  return walk.facts();
}

}  // namespace zp5::check
