// The check as a SARIF 2.1.0 log, for code-scanning dashboards.
#include <string>
#include <vector>

#include "check/report.h"
#include "utf8.h"

namespace zp5::check {

namespace {

constexpr std::string_view kSchema = "https://json.schemastore.org/sarif-2.1.0.json";

// These words are values SARIF defines for "level", so they are kept apart from GetSeverityName,
// whose wording may change freely.
std::string_view SarifLevel(Severity severity) {
  return severity == Severity::kError     ? "error"
         : severity == Severity::kWarning ? "warning"
                                          : "note";
}

// A file's name as a relative URI reference: the bytes that may stand in a
// path as they are, every other byte %-escaped ("a b.ini" -> "a%20b.ini").
std::string FileUri(std::string_view path) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string uri;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // A '%' in the name is escaped too ("%25"), so decoding gives the name back exactly. A ':'
    // becomes "%3A", so the start of a name cannot be read as a URI scheme.
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                       c == '~' || c == '/';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xf];
    }
  }
  return uri;
}

// The finding's column in code points, as SARIF counts them here: the
// UTF-8 sequences among the shown bytes before it count one each.
uint64_t CodePointColumn(const Finding& finding) {
  std::string_view before = std::string_view(finding.shown)
                                .substr(0, static_cast<std::size_t>(std::min<uint64_t>(
                                               finding.column - 1, finding.shown.size())));
  // Bytes between the end of the shown part and the column cannot be decoded and count one each.
  // With 8 ASCII bytes shown and column 12, this starts at 1 + (11 - 8) = 4 and the loop adds 8,
  // giving 12. If a two-byte character comes first, column 3 becomes 2.
  uint64_t column = 1 + (finding.column - 1 - before.size());
  while (!before.empty()) {
    const std::size_t size = GetUtf8Length(before);
    // A byte that starts no valid sequence counts as one character, matching the single code point
    // JsonString writes for it, and the step of 1 keeps the loop moving.
    before.remove_prefix(size == 0 ? 1 : size);
    ++column;
  }
  return column;
}

// Every code is listed in the order of its value, with or without findings, because "ruleIndex" in
// Results is that value used as an index into this array.
std::string Rules() {
  std::string json;
  for (std::size_t i = 0; i < kCodeCount; ++i) {
    const auto code = static_cast<Code>(i);
    json += std::string(i == 0 ? "" : ",") +
            "\n          {\"id\": " + JsonString(GetCodeName(code)) +
            ", \"shortDescription\": {\"text\": " + JsonString(GetCodeSummary(code)) +
            "}, \"defaultConfiguration\": {\"level\": \"" +
            std::string(SarifLevel(GetSeverity(code))) + "\"}}";
  }
  return json;
}

// All the edits become replacements of a single fix, so a tool applies them together. The regions
// count bytes, not the code points of "startColumn". Results calls this only when there are edits.
std::string Fixes(const Finding& finding, const std::string& uri) {
  std::string json =
      ", \"fixes\": [{\"description\": {\"text\": " + JsonString(finding.fix) +
      "}, \"artifactChanges\": [{\"artifactLocation\": {\"uri\": " + JsonString(uri) +
      "}, \"replacements\": [";
  for (std::size_t i = 0; i < finding.edits.size(); ++i) {
    const Edit& edit = finding.edits[i];
    json += std::string(i == 0 ? "" : ", ") +
            "{\"deletedRegion\": {\"byteOffset\": " + std::to_string(edit.offset) +
            ", \"byteLength\": " + std::to_string(edit.length) +
            "}, \"insertedContent\": {\"text\": " + JsonString(edit.text) + "}}";
  }
  return json + "]}]}]";
}

// `first` belongs to the caller and lasts across files, since all their results share one array. A
// file without findings leaves it alone, so no comma is written for it.
std::string Results(const std::string& file, const CheckResult& result, bool& first) {
  const std::string uri = FileUri(file);
  std::string json;
  for (const Finding* finding : result.findings.Shown()) {
    json += std::string(first ? "" : ",") +
            "\n        {\"ruleId\": " + JsonString(GetCodeName(finding->code)) +
            ", \"ruleIndex\": " + std::to_string(static_cast<int>(finding->code)) +
            ", \"level\": \"" + std::string(SarifLevel(GetSeverity(finding->code))) +
            "\", \"message\": {\"text\": " + JsonString(finding->message) +
            "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " +
            JsonString(uri) + "}, \"region\": {\"startLine\": " + std::to_string(finding->line) +
            ", \"startColumn\": " + std::to_string(CodePointColumn(*finding)) + "}}}]";
    if (!finding->edits.empty()) {
      json += Fixes(*finding, uri);
    }
    json += "}";
    first = false;
  }
  return json;
}

}  // namespace

// `results` needs a non-null entry for every file, as each is dereferenced by the file's index.
// "columnKind" declares the unit that CodePointColumn produces; changing one without the other
// would misplace columns after any character beyond ASCII.
std::string FormatSarif(const std::vector<std::string>& files,
                        const std::vector<const CheckResult*>& results, std::string_view version) {
  std::string json = "{\"$schema\": " + JsonString(kSchema) +
                     ", \"version\": \"2.1.0\",\n  \"runs\": [{\"tool\": {\"driver\": {"
                     "\"name\": \"zp5-check\", \"version\": " +
                     JsonString(version) + ", \"rules\": [" + Rules() +
                     "]}},\n    \"columnKind\": \"unicodeCodePoints\", \"results\": [";
  bool first = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    json += Results(files[i], *results[i], first);
  }
  return json + "]}]}\n";
}

}  // namespace zp5::check
