// The texts of a check: gcc and brief diagnostics, the JSON document and
// the --explain sentence (SARIF is sarif.cpp's).
#include "check/report.h"

#include <vector>

#include "check/table_plot.h"
#include "config_scans.h"
#include "console.h"
#include "driver.h"
#include "utf8.h"

namespace zp5::check {

namespace {

std::string Location(std::string_view fileName, const Finding& finding) {
  return TerminalText(fileName) + ':' + std::to_string(finding.line) + ':' +
         std::to_string(finding.column);
}

// The escapes of a terminal's colours: bold, and bold in a colour.
struct Colours {
  // kColours fills these by position, so a new or moved member must be moved there too.
  std::string_view bold, error, warning, note, caret, reset;
};
constexpr Colours kColours = {"\x1b[1m",    "\x1b[1;31m", "\x1b[1;35m",
                              "\x1b[1;36m", "\x1b[1;32m", "\x1b[0m"};
// Every view is empty, so FormatGcc builds coloured and plain text with the same expressions
// instead of branching at each piece.
constexpr Colours kNoColours = {};

std::string_view SeverityColour(const Colours& c, Severity severity) {
  return severity == Severity::kError     ? c.error
         : severity == Severity::kWarning ? c.warning
                                          : c.note;
}

// "    3 | maxZP5 = 100" and "      |        ^": the line as it lies in the
// file, each piece TerminalText escapes shown as one '?', and the caret under
// the column's byte, tabs kept so that it stands where the terminal shows
// it, each character taking one place.
std::string LineAndCaret(const Finding& finding) {
  const std::string number = std::to_string(finding.line);
  // The sizes are unsigned: without the test, a number of six digits would make 5 - size wrap to a
  // huge count of blanks.
  std::string text(number.size() < 5 ? 5 - number.size() : 0, ' ');
  text += number + " | ";
  // Six blanks, '|' and a blank take the same eight places as a number padded to five and " | ",
  // so the bars stand in one column.
  std::string caret = "\n      | ";
  // The column counts bytes from 1, so this is how many bytes lie before it: 0 for column 1, which
  // puts the caret right after the bar.
  const auto before = static_cast<std::size_t>(finding.column - 1);
  for (std::string_view rest = finding.shown; !rest.empty();) {
    const TerminalPiece piece = GetTerminalPiece(rest);
    // cppcheck-suppress containerOutOfBounds ; the loop runs while rest is not empty
    const bool tab = rest[0] == '\t';
    // The offset comes from the distance between two pointers, which holds only while `rest` is a
    // view into finding.shown itself, never into a copy.
    const auto at = static_cast<std::size_t>(rest.data() - finding.shown.data());
    // Each piece that starts before the column adds one place, whatever its size in bytes. For a
    // tab and then "max" with column 2, the caret line gets one tab and the '^' stands under the
    // 'm'.
    if (at < before) {
      caret += tab ? '\t' : ' ';
    }
    text += tab             ? std::string("\t")
            : piece.escaped ? std::string("?")
                            : std::string(rest.substr(0, piece.size));
    // The loop ends only because a piece has at least one byte.
    rest.remove_prefix(piece.size);
  }
  if (finding.shownCut) {
    text += "...";
  }
  // A column just after the last shown byte (`before` equal to the size) still gets its caret. One
  // further on has no place to point at, so the echoed line is returned alone.
  if (before > finding.shown.size()) {
    return text + "\n";  // the column lies past the shown bytes
  }
  return text + caret + "^\n";
}

// "0 lines", "1 line", "4 lines": it fits only words that take a plain 's'.
std::string Plural(uint64_t count, std::string_view word) {
  return std::to_string(count) + std::string(" ") + std::string(word) + (count == 1 ? "" : "s");
}

// FormatJson puts these names between quotes without JsonString, so they must stay free of
// characters JSON escapes.
std::string StreamName(ConsoleStream stream) {
  return stream == ConsoleStream::kStdout ? "stdout" : "stderr";
}

// The lines written after the table: all but the leader lines, the header
// comment and the rows; a last line without a line break counts.
uint64_t TrailerLines(const CheckResult& result) {
  const Prediction& p = result.prediction;
  // The condition adds 1 for a last line left open: "a\nb" has one line break and counts two
  // lines, "a\nb\n" has two and counts two, and an empty output counts none.
  const uint64_t lines = p.outputLineBreaks + (p.outputBytes != 0 && !p.outputEndsInLineBreak);
  const uint64_t before = result.facts.leaderLines + kHeaderCommentLines + kTableRows;
  // FormatJson calls this even for a run that stopped early, where fewer lines were written than
  // `before`. The unsigned difference would then wrap to a huge number, so the result is 0.
  return lines > before ? lines - before : 0;
}

// The caller works out `value` before this is called, known or not, so that expression must be
// valid for a run that stopped early as well.
std::string JsonNumberOrNull(bool known, uint64_t value) {
  return known ? std::to_string(value) : "null";
}

// A known value comes out as a JSON string, so the figures from General10 stand in quotes
// ("99.609375"), while those of JsonNumberOrNull are bare numbers.
std::string JsonTextOrNull(bool known, std::string_view text) {
  return known ? JsonString(text) : "null";
}

// The messages zp5 prints, as they would show: line ends dropped, several
// joined.
std::string MessagesInWords(const Prediction& p) {
  std::string text;
  for (const PredictedMessage& message : p.messages) {
    std::string_view shown = message.text;
    // Only the ends are stripped here; line breaks inside the message are turned into " / " below.
    // "a\r\nb\r\n" becomes "a / b".
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) {
      shown.remove_suffix(1);
    }
    std::string line;
    for (const char c : shown) {
      line += c == '\n' ? std::string(" / ") : c == '\r' ? std::string() : std::string(1, c);
    }
    // The separator depends on the text so far, not on the message's index, so empty messages at
    // the start leave no stray " / ".
    text += (text.empty() ? "" : " / ") + line;
  }
  return text;
}

}  // namespace

// Steps from sequence to sequence, a length of 0 meaning that no valid one starts there. An empty
// text is valid.
bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = GetUtf8Length(text);
    if (length == 0) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

std::string JsonMember(std::string_view name, std::string_view text) {
  std::string json = JsonString(name) + ": " + JsonString(text);
  if (!IsUtf8(text)) {
    constexpr std::string_view kHex = "0123456789abcdef";
    json += ", " + JsonString(std::string(name) + "Bytes") + ": \"";
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      json += kHex[byte >> 4];
      json += kHex[byte & 0xf];
    }
    json += '"';
  }
  return json;
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  while (!text.empty()) {
    const char c = text[0];
    // Where char is signed, a byte from 0x80 up is negative. It would pass the test against 0x20
    // and give a negative index into kHex.
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t length = GetUtf8Length(text);
    // This must come before the last branch: both characters are valid UTF-8 of length 1 and would
    // be copied there unescaped, ending or garbling the string.
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '\n') {
      json += "\\n";
    } else if (c == '\r') {
      json += "\\r";
    } else if (c == '\t') {
      json += "\\t";
    } else if (byte < 0x20 || byte == 0x7f || length == 0) {
      // Control bytes, and bytes that are no UTF-8, as the code point of
      // the same number.
      constexpr std::string_view kHex = "0123456789abcdef";
      json += "\\u00";
      json += kHex[byte >> 4];
      json += kHex[byte & 0xf];
    } else {
      // A whole sequence is copied at once and removed here; `continue` skips the one-byte step
      // below, which would cut into the next character.
      json.append(text.substr(0, length));
      text.remove_prefix(length);
      continue;
    }
    text.remove_prefix(1);
  }
  return json + "\"";
}

std::string FormatGcc(std::string_view fileName, const CheckResult& result, bool colour) {
  const Colours& c = colour ? kColours : kNoColours;
  std::string text;
  for (const Finding* finding : result.findings.Shown()) {
    // Kept in a variable because the fix's note further down repeats it, so that both lines lead
    // to the same place.
    const std::string where =
        std::string(c.bold) + Location(fileName, *finding) + ":" + std::string(c.reset) + " ";
    const Severity severity = GetSeverity(finding->code);
    text += where + std::string(SeverityColour(c, severity)) +
            std::string(GetSeverityName(severity)) + ":" + std::string(c.reset) + " " +
            TerminalText(finding->message) + std::string(" [") +
            std::string(GetCodeName(finding->code)) + "]\n";
    // LineAndCaret lays the lines out without colours, and the escapes go in afterwards, so they
    // cannot shift the caret.
    std::string caret = LineAndCaret(*finding);
    if (colour && caret.back() == '\n' && caret[caret.size() - 2] == '^') {
      caret.replace(caret.size() - 2, 1, std::string(c.caret) + "^" + std::string(c.reset));
    }
    text += caret;
    if (!finding->fix.empty()) {
      text += where + std::string(c.note) + "note:" + std::string(c.reset) + " " +
              TerminalText(finding->fix) + "\n";
    }
  }
  // The cast needs the values of Code to run from 0 to kCodeCount - 1 without gaps; the other
  // loops over codes rely on this too.
  for (std::size_t i = 0; i < kCodeCount; ++i) {
    const auto code = static_cast<Code>(i);
    if (const uint64_t omitted = result.findings.Omitted(code); omitted != 0) {
      text += TerminalText(fileName) + std::string(": note: ") + std::to_string(omitted) +
              std::string(" more [") + std::string(GetCodeName(code)) +
              "] findings are not shown\n";
    }
  }
  return text;
}

std::string FormatBrief(std::string_view fileName, const CheckResult& result) {
  std::string text;
  for (const Finding* finding : result.findings.Shown()) {
    text += Location(fileName, *finding) + ": " +
            std::string(GetSeverityName(GetSeverity(finding->code))) + ": " +
            TerminalText(finding->message) + " [" + std::string(GetCodeName(finding->code)) + "]";
    if (!finding->fix.empty()) {
      text += " (fix: " + TerminalText(finding->fix) + ")";
    }
    text += "\n";
  }
  for (std::size_t i = 0; i < kCodeCount; ++i) {
    const auto code = static_cast<Code>(i);
    if (const uint64_t omitted = result.findings.Omitted(code); omitted != 0) {
      // The omitted findings have no single place, but 1:1 gives this line the same
      // "file:line:column:" start as the others, which a quickfix list parses.
      text += TerminalText(fileName) + ":1:1: note: " + std::to_string(omitted) + " more [" +
              std::string(GetCodeName(code)) + "] findings are not shown\n";
    }
  }
  return text;
}

std::string FormatJson(std::string_view fileName, const CheckResult& result, bool explain) {
  std::string json = std::string("{\"formatVersion\": ") + std::to_string(kJsonFormatVersion) +
                     ", " + JsonMember("file", fileName) + ", \"diagnostics\": [";
  bool first = true;
  for (const Finding* finding : result.findings.Shown()) {
    json += first ? "\n  " : ",\n  ";
    first = false;
    json += std::string("{\"code\": ") + JsonString(GetCodeName(finding->code)) +
            std::string(", \"severity\": ") +
            JsonString(GetSeverityName(GetSeverity(finding->code))) +
            ", \"line\": " + std::to_string(finding->line) +
            ", \"column\": " + std::to_string(finding->column) + ", " +
            JsonMember("message", finding->message);
    if (!finding->fix.empty()) {
      json += ", " + JsonMember("fix", finding->fix);
    }
    // Without edits the member is left out, not written as an empty array. Offsets and lengths
    // count bytes of the configuration, unlike the line and column above.
    if (!finding->edits.empty()) {
      json += ", \"edits\": [";
      for (std::size_t i = 0; i < finding->edits.size(); ++i) {
        const Edit& edit = finding->edits[i];
        json += (i == 0 ? "" : ", ") + std::string("{\"offset\": ") + std::to_string(edit.offset) +
                ", \"length\": " + std::to_string(edit.length) + ", " +
                JsonMember("text", edit.text) + "}";
      }
      json += "]";
    }
    json += "}";
  }
  // Only codes with omitted findings are listed, so the object is {} when everything was shown.
  json += "],\n \"omitted\": {";
  first = true;
  for (std::size_t i = 0; i < kCodeCount; ++i) {
    const auto code = static_cast<Code>(i);
    if (const uint64_t omitted = result.findings.Omitted(code); omitted != 0) {
      json += (first ? "" : ", ") + JsonString(GetCodeName(code)) + std::string(": ") +
              std::to_string(omitted);
      first = false;
    }
  }
  const Prediction& p = result.prediction;
  json += std::string("},\n \"prediction\": {\"status\": ") + std::to_string(p.status);
  if (p.outputProbe == OutputProbe::kDevice && p.status == kStatusDone) {
    // Only writing tells whether a device takes the writes.
    json += ", \"statusIfRefused\": " + std::to_string(kStatusOutFileFails);
  }
  json += ", \"messages\": [";
  first = true;
  for (const PredictedMessage& message : p.messages) {
    json += (first ? "" : ", ") + std::string("{\"stream\": \"") + StreamName(message.stream) +
            std::string("\", ") + JsonMember("text", message.text) + "}";
    first = false;
  }
  // Both tests are needed: a run may compute all the rows and still end with another status, and
  // rows that were not computed still hold their initial zeros. Values drawn from the whole table
  // are null unless this is true.
  const bool rows = p.rowCount == kTableRows && p.status == kStatusDone;
  // null means that no "OutFile=" line was read, while "" is a line with an empty value. The
  // arguments below are computed even where null is written; p.rows has a fixed size, so its last
  // element exists after a run that stopped early too.
  json += "],\n  " + (p.nameRead ? JsonMember("output", p.output) : "\"output\": null") +
          ", \"outputCreated\": " + (p.outputCreated ? "true" : "false") +
          std::string(", \"outputLines\": ") +
          std::to_string(p.outputLineBreaks + (p.outputBytes != 0 && !p.outputEndsInLineBreak)) +
          ",\n  \"leaderLines\": " + JsonNumberOrNull(p.rangeRead, result.facts.leaderLines) +
          ", \"trailerLines\": " + JsonNumberOrNull(rows, TrailerLines(result)) +
          ",\n  \"maxZP5\": " + JsonTextOrNull(p.rangeRead, General10(p.maxZP5)) +
          ", \"minZP5\": " + JsonTextOrNull(p.rangeRead, General10(p.minZP5)) +
          ", \"step\": " + JsonTextOrNull(rows, General10(p.step)) +
          ",\n  \"first\": " + JsonTextOrNull(rows, General10(p.rows[0].exact)) +
          ", \"last\": " + JsonTextOrNull(rows, General10(p.rows[kTableRows - 1].exact)) +
          ", \"lowestEntry\": " + JsonNumberOrNull(rows, p.lowestEntry) +
          ", \"highestEntry\": " + JsonNumberOrNull(rows, p.highestEntry) + ", \"wraps\": ";
  // An empty array says that the table does not wrap, null that there is no complete table to tell
  // from.
  if (rows) {
    json += "[";
    for (std::size_t i = 0; i < p.wraps.size(); ++i) {
      json += (i == 0 ? "" : ", ") + std::to_string(p.wraps[i]);
    }
    json += "]";
  } else {
    json += "null";
  }
  json += "}";
  if (explain) {
    // The explanation quotes the output name and the messages as they are, so it may hold bytes
    // that are no UTF-8; JsonMember then adds "explainBytes".
    json += ",\n " + JsonMember("explain", FormatExplanation(result));
  }
  return json + "}";
}

std::string DrawPlot(const CheckResult& result) {
  // The plot takes its rows and its title from `basis`, whereas the JSON and the explanation
  // report `prediction`.
  const Prediction& p = result.basis;
  std::vector<PlotPoint> points;
  // Rows from rowCount on were never computed; going on to kTableRows would plot them as points at
  // zero.
  for (int adr = 0; adr < p.rowCount; ++adr) {
    const PredictedRow& row = p.rows[static_cast<std::size_t>(adr)];
    points.push_back({row.entry, row.exact});
  }
  return DrawTablePlot(p.nameRead && !p.output.empty() ? p.output : "zp5.ini", points);
}

std::string FormatExplanation(const CheckResult& result) {
  const Prediction& p = result.prediction;
  std::string text;
  // The tests follow the order of the run, and each branch relies on those before it having
  // failed: the output is named only once nameRead holds, and the rows are read only after the
  // whole table is known to be there.
  if (!p.opensConfig) {
    text = "writes nothing: zp5 cannot open zp5.ini for reading and writing";
  } else if (!p.nameRead) {
    // Tested before outputCreated, so that a FIFO gets its own reason and not the general "cannot
    // be created".
    text = "writes nothing: there is no \"OutFile=\" line";
  } else if (p.outputProbe == OutputProbe::kFifo) {
    text = "writes nothing: the output \"" + p.output +
           "\" is a FIFO, which zp5 writes into only while a program reads it";
  } else if (!p.outputCreated) {
    text = "writes nothing: the output \"" + p.output + "\" cannot be created";
  } else if (!p.rangeRead) {
    text = "writes " + p.output + std::string(": ") + Plural(p.outputLineBreaks, "line") +
           " (the leader lines alone), then stops";
  } else if (p.status != kStatusDone || p.rowCount != kTableRows) {
    // Addresses start at 0, so the number of rows computed is also the address of the row that
    // stopped the run: after rows 0, 1 and 2, rowCount is 3 and address 3 failed.
    text = "writes " + p.output + std::string(": ") + Plural(result.facts.leaderLines, "line") +
           std::string(" before the table, then stops at address ") + std::to_string(p.rowCount);
  } else {
    text = "writes " + p.output + std::string(": ") + Plural(result.facts.leaderLines, "line") +
           std::string(" before the table, 256 rows for ") + General10(p.rows[0].exact) +
           std::string(" to ") + General10(p.rows[kTableRows - 1].exact) +
           std::string(" in steps of ") + General10(p.step) + std::string(", entries ") +
           std::to_string(p.lowestEntry) + std::string(" to ") + std::to_string(p.highestEntry);
    if (!p.wraps.empty()) {
      text += p.wraps.size() == 1 ? ", wrapping at address " : ", wrapping at addresses ";
      for (std::size_t i = 0; i < p.wraps.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(p.wraps[i]);
      }
    }
    text += std::string(", ") + Plural(TrailerLines(result), "line") + " after";
  }
  text += std::string("; exit status ") + std::to_string(p.status);
  if (!p.messages.empty()) {
    text += ", printing \"" + MessagesInWords(p) + "\"";
  }
  // The same condition as for "statusIfRefused" in FormatJson; the two must change together, or
  // the sentence and the JSON would disagree.
  if (p.outputProbe == OutputProbe::kDevice && p.status == kStatusDone) {
    text += std::string(
                ", if the device takes the writes: only writing tells, and where it "
                "refuses them zp5 prints \"") +
            std::string(kCannotWriteOutput) + "\" and ends with status " +
            std::to_string(kStatusOutFileFails);
  }
  return text;
}

}  // namespace zp5::check
