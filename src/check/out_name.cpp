// The output name zp5 writes for a configuration, judged for the build tools.
#include "check/out_name.h"

#include <string>
#include <string_view>

namespace zp5::check {

namespace {

// Judges the output name of a checked configuration from its text alone, without touching the file
// system. GetOutName takes the name from the prediction and its line from the walk's facts, and
// Refusal supplies the reason when no file would be written. DescribeRefusedOutName completes that
// reason into a sentence, while LeadsOutside is a separate test a caller makes on the name. In
// both tests an empty string means no objection.
constexpr std::size_t kLongestName = 4095;  // the shortest limit of the systems zp5 runs on
constexpr std::size_t kLongestPart = 255;

// The name's parts between slashes.
template <typename Visit>
void ForEachPart(std::string_view name, Visit visit) {
  for (std::size_t start = 0;;) {
    const std::size_t slash = name.find('/', start);
    // Empty parts are visited too: "a//b/" gives "a", "", "b" and "". Without a further slash,
    // npos as the length takes the rest.
    visit(name.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) {
      return;
    }
    start = slash + 1;
  }
}

// "./x", ".//x", "a//b/./c" -> "x", "x", "a/b/c": the same file, written plainly.
std::string Plain(std::string_view name) {
  std::string plain;
  ForEachPart(name, [&plain](std::string_view part) {
    // A ".." part stays in the result. A leading slash is lost, so "/zp5.ini" would come out as
    // "zp5.ini"; Refusal therefore asks for relative names only.
    if (part.empty() || part == ".") {
      return;
    }
    plain += plain.empty() ? "" : "/";
    plain += part;
  });
  return plain;
}

std::string Refusal(std::string_view name) {
  // The order matters: front() below needs a name that is not empty, and the NUL and length tests
  // come before the messages that quote the name.
  if (name.empty()) {
    return "is empty, so zp5 would write no file";
  }
  if (name.find('\0') != std::string_view::npos) {
    return "holds a NUL byte, so zp5 would write no file";
  }
  if (name.size() > kLongestName) {
    return "names a file of more than " + std::to_string(kLongestName) +
           " bytes, longer than a system takes, so zp5 would write no file";
  }
  const std::size_t lastSlash = name.rfind('/');
  const std::string_view last =
      lastSlash == std::string_view::npos ? name : name.substr(lastSlash + 1);
  if (last.empty() || last == "." || last == "..") {
    return "names " + std::string(name) + ", a folder, so zp5 would write no file";
  }
  bool longPart = false;
  ForEachPart(name, [&longPart](std::string_view part) {
    longPart = longPart || part.size() > kLongestPart;
  });
  if (longPart) {
    return "names " + std::string(name) + ", with a part of more than " +
           std::to_string(kLongestPart) + " bytes, so zp5 would write no file";
  }
  if (name.front() != '/') {
    const std::string plain = Plain(name);
    if (plain == "zp5.ini") {
      return "names zp5.ini, the configuration itself, so zp5 would write no file";
    }
    // The eight characters include the slash, so "./zp5.ini/x" is refused but "zp5.ini.txt" is
    // not.
    if (plain.compare(0, 8, "zp5.ini/") == 0) {
      return "names " + std::string(name) +
             ", inside zp5.ini, which is a file, so zp5 would write no file";
    }
  }
  return "";
}

}  // namespace

OutName GetOutName(const CheckResult& result) {
  OutName out;
  if (!result.prediction.nameRead) {
    // `line` stays 0 here, which tells DescribeRefusedOutName to leave out the line number.
    out.refused =
        "has no \"OutFile=\" line, so zp5 would write no table. The key must start its line, in "
        "this letter case";
    return out;
  }
  out.name = result.prediction.output;
  out.line = result.facts.outFile.number;
  out.refused = Refusal(out.name);
  return out;
}

// Call it only when `refused` is not empty: that text is a predicate without subject or full stop,
// and both are added here.
std::string DescribeRefusedOutName(std::string_view fileName, const OutName& out) {
  if (out.line == 0) {
    return std::string(fileName) + " " + out.refused + ".";
  }
  return std::string(fileName) + ":" + std::to_string(out.line) + ": the \"OutFile=\" line " +
         out.refused + ".";
}

std::string LeadsOutside(std::string_view name) {
  // Tested before the backslash, so "C:\x" is reported as outside the folder; "C:x" counts as
  // well.
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (!name.empty() && (name.front() == '/' || drive)) {
    return "names " + std::string(name) + ", outside the folder zp5 runs in";
  }
  if (name.find('\\') != std::string_view::npos) {
    return "names " + std::string(name) + ", whose backslash is a folder mark on Windows";
  }
  bool up = false;
  // The whole part must be "..": "a/../b" is reported, "a..b" is not.
  ForEachPart(name, [&up](std::string_view part) { up = up || part == ".."; });
  if (up) {
    return "names " + std::string(name) + ", whose \"..\" leads outside the folder zp5 runs in";
  }
  return "";
}

}  // namespace zp5::check
