// The language server on memory: positions in the three encodings, the
// framing and its cutting out of texts, incremental changes against a model,
// and whole sessions: diagnostics, hover, the disk's hidden bytes, pulled
// diagnostics, coalesced changes, and every protocol error answered.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "lsp/message_reader.h"
#include "lsp/server.h"
#include "lsp/text_positions.h"
#include "lsp_memory.h"

namespace zp5::lsp {
namespace {

using nlohmann::json;
using zp5test::Frame;

// "a", Cyrillic Zhe (2 bytes), an emoji (4 bytes, a UTF-16 surrogate pair), "b".
const std::string kMixed =
    "a\xd0\x96\xf0\x9f\x98\x80"
    "b";

// Each row is checked both ways: PositionsOf turns the offset into a position, and OffsetOf must
// turn that position back into the same offset. The rows use only offsets where a character or a
// line end starts, because only there is the way back exact; offsets and positions in between are
// rounded and have their own checks below the loop.
TEST(LspPositions, OffsetsAndPositionsInEachEncoding) {
  // The bytes lie like this: "x" at 0, CR LF at 1 and 2, "a" at 3, Zhe at 4 and 5, the emoji at 6
  // to 9, "b" at 10, the lone CR at 11, "y" at 12, two LFs at 13 and 14, "z" at 15, and the end at
  // 16. A change to this string or to kMixed moves the offsets in the table.
  const std::string text = "x\r\n" + kMixed + "\ry\n\nz";
  // Byte offsets of text and their positions: {offset, utf8, utf16, utf32}.
  const struct {
    std::size_t offset;
    Position utf8, utf16, utf32;
  } kCases[] = {
      {0, {0, 0}, {0, 0}, {0, 0}},  {1, {0, 1}, {0, 1}, {0, 1}},  // the CR of CR LF ends line 0
      {3, {1, 0}, {1, 0}, {1, 0}},                                // after CR LF
      {4, {1, 1}, {1, 1}, {1, 1}},                                // Zhe
      {6, {1, 3}, {1, 2}, {1, 2}},                                // the emoji
      {10, {1, 7}, {1, 4}, {1, 3}},                               // "b" after the emoji
      {11, {1, 8}, {1, 5}, {1, 4}},                               // the lone CR
      {12, {2, 0}, {2, 0}, {2, 0}},                               // a lone CR ends a line
      {14, {3, 0}, {3, 0}, {3, 0}},                               // an empty line
      {15, {4, 0}, {4, 0}, {4, 0}},                               // "z", no line break after it
      {16, {4, 1}, {4, 1}, {4, 1}},                               // the text's end
  };
  const PositionEncoding kEncodings[] = {PositionEncoding::kUtf8, PositionEncoding::kUtf16,
                                         PositionEncoding::kUtf32};
  // The index picks both the encoding passed to the functions and the table's column to compare
  // with, so the order of kEncodings and the choice of the wanted position further down must stay
  // in step.
  for (int e = 0; e < 3; ++e) {
    std::vector<std::size_t> offsets;
    for (const auto& c : kCases) {
      offsets.push_back(c.offset);
    }
    std::reverse(offsets.begin(), offsets.end());  // any order
    const std::vector<Position> positions = PositionsOf(text, offsets, kEncodings[e]);
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
      // PositionsOf answers in the order of the offsets it was given, which is the table's order
      // reversed: answer 0 belongs to the last row, offset 16.
      const auto& c = kCases[std::size(kCases) - 1 - i];
      const Position want = e == 0 ? c.utf8 : e == 1 ? c.utf16 : c.utf32;
      EXPECT_EQ(positions[i], want) << "offset " << c.offset << ", encoding " << e;
      EXPECT_EQ(OffsetOf(text, want, kEncodings[e]), c.offset) << "encoding " << e;
    }
  }
  // Inside a character: its start; past a line's end: the line's end;
  // past the last line: the text's end; inside CR LF: before it.
  EXPECT_EQ(OffsetOf(text, {1, 3}, PositionEncoding::kUtf16), 6U);  // half the pair
  EXPECT_EQ(OffsetOf(text, {0, 99}, PositionEncoding::kUtf16), 1U);
  EXPECT_EQ(OffsetOf(text, {9, 0}, PositionEncoding::kUtf16), text.size());
  // Offset 2 is the LF of the CR LF, and it is told as the place before the CR. Both offsets are
  // thus moved back to the start of the unit they fall into.
  EXPECT_EQ(PositionsOf(text, {2, 7}, PositionEncoding::kUtf16),
            (std::vector<Position>{{0, 1}, {1, 2}}));  // 7: inside the emoji
  // A byte that is no UTF-8 is one character.
  EXPECT_EQ(PositionsOf("\xff\xc3z", {2}, PositionEncoding::kUtf16),
            (std::vector<Position>{{0, 2}}));
}

// A model of the protocol's lines and UTF-16 units, written plainly.
std::size_t ModelOffset(const std::string& text, Position p) {
  // The model walks from the start of the text for each call and keeps no state, so it can serve
  // as the measure for ApplyChange, which carries a hint from call to call. It skips p.line line
  // ends, then counts UTF-16 units along the line it reached. It stops only at character starts or
  // line ends, so a replacement never cuts a UTF-8 sequence.
  std::size_t at = 0;
  for (uint64_t line = 0; line < p.line; ++line) {
    while (at < text.size() && text[at] != '\n' && text[at] != '\r') {
      ++at;
    }
    // The text has fewer lines than asked for, so the position becomes the end of the text,
    // whatever its character is.
    if (at == text.size()) {
      return at;
    }
    // CR LF is one line end of two bytes. At the last byte compare sees only one byte, which
    // differs from the pair, so a final lone CR counts as one.
    at += text.compare(at, 2, "\r\n") == 0 ? 2U : 1U;
  }
  uint64_t units = 0;
  while (at < text.size() && text[at] != '\n' && text[at] != '\r') {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The length is read from the lead byte alone, which holds for well-formed UTF-8 such as the
    // pieces and documents used here. Zhe starts with 0xd0 and takes 2 bytes; the emoji starts
    // with 0xf0 and takes 4.
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    const uint64_t width = bytes == 4 ? 2 : 1;
    // A position inside a surrogate pair falls back to the start of its character. With "a" and
    // the emoji on a line and character 2 asked for, units is 1 after the "a"; 1 + 2 is more than
    // 2, so the walk stops in front of the emoji. A character past the line's end leaves the loop
    // at the line break instead.
    if (units + width > p.character) {
      break;
    }
    units += width;
    at += bytes;
  }
  return at;
}

// Random edits are applied to two copies of a text, one through ApplyChange and one through the
// plain model, and the copies are compared after each edit. The pieces hold CR, LF and CR LF
// separately, so an edit can join a CR and an LF into one line end or part them again, which
// changes the number of lines.
TEST(LspPositions, IncrementalChangesMatchAModel) {
  const std::vector<std::string> pieces = {"a", "\xd0\x96", "\xf0\x9f\x98\x80", "\n", "\r\n", "\r",
                                           "=", ""};
  // The seed is fixed, so a failing round comes back on the next run. The distribution's algorithm
  // is left to the standard library, so another library may draw other texts from the same seed.
  std::mt19937 random(27);
  // Draws from 0 to n - 1. n must be at least 1, since 0 would wrap around to the largest size.
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (std::size_t i = pick(30); i > 0; --i) {
      text += pieces[pick(pieces.size())];
    }
    std::string model = text;
    // One hint lives through the forty changes of a round, so what ApplyChange leaves in it has to
    // fit the text after the edit. It starts afresh with each new text, to which an old hint would
    // not belong.
    LineHint hint;
    for (int change = 0; change < 40; ++change) {
      const Position start{pick(8), pick(6)};
      // About a quarter of the changes are pure insertions. In the others the end is up to two
      // lines further down, with its own character, so on the same line it can come before the
      // start.
      const Position end = pick(4) == 0 ? start : Position{start.line + pick(3), pick(6)};
      std::string replacement;
      for (std::size_t i = pick(4); i > 0; --i) {
        replacement += pieces[pick(pieces.size())];
      }
      const std::size_t from = ModelOffset(model, start);
      // Both offsets are measured before the model is edited. An end in front of the start is
      // raised to the start, which turns the change into an insertion there; without this, to -
      // from would wrap around.
      const std::size_t to = std::max(from, ModelOffset(model, end));
      model.replace(from, to - from, replacement);
      ApplyChange(text, start, end, replacement, PositionEncoding::kUtf16, hint);
      ASSERT_EQ(text, model) << "round " << round << ", change " << change;
    }
  }
}

TEST(LspFraming, TextsCutOutAndDecodedPieceByPiece) {
  const std::string body =
      R"({"a":{"text":"x\n\"\u00e9\ud83d\ude00\ud800!\udc00\ud800\n"},"text" : "",)"
      R"("b":"text","te\"xt":"c","c":{"text":5},"texts":"d"})";
  // Pieces of one byte split each escape, and the two halves of a surrogate pair, across calls of
  // Feed. Pieces of three put the borders elsewhere, and the whole body at once is the case
  // without borders. The result must be the same for the three sizes.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, body.size()}) {
    Message message;
    TextCutter cutter;
    // The cutter is told the body's full length before the first piece, then gets the pieces in
    // order. Finish comes last, and the message is looked at only once it has said yes.
    cutter.Start(message, body.size());
    for (std::size_t at = 0; at < body.size(); at += piece) {
      cutter.Feed(body.data() + at, std::min(piece, body.size() - at));
    }
    ASSERT_TRUE(cutter.Finish()) << piece;
    EXPECT_EQ(message.json,
              R"({"a":{"text":0},"text" : 1,"b":"text","te\"xt":"c","c":{"text":5},"texts":"d"})");
    // Only a string that is the value of a key spelled exactly "text" is cut out, and the number
    // left in its place is its index in spans. The number 5, the value "text" and the keys "texts"
    // and "te\"xt" stay in the JSON, which leaves two spans.
    ASSERT_EQ(message.spans.size(), 2U);
    // Lone surrogates become U+FFFD.
    EXPECT_EQ(message.texts.substr(message.spans[0].offset, message.spans[0].length),
              "x\n\"\xc3\xa9\xf0\x9f\x98\x80\xef\xbf\xbd!\xef\xbf\xbd\xef\xbf\xbd\n")
        << piece;
    // An empty text still gets a span of its own, so the index 1 in the JSON points at something.
    EXPECT_EQ(message.spans[1].length, 0U);
  }
  Message message;
  for (const char* bad : {R"({"text":"\x"})", R"({"text":"\u12"})", "{\"text\":\"a\x01\"}"}) {
    EXPECT_FALSE(SplitTexts(bad, message)) << bad;
  }
}

// One session: the messages the server wrote and its exit status.
struct Session {
  // The messages in the order the server wrote them, replies and notifications mixed. The tests
  // rely on that order when they take the first or last of a kind.
  std::vector<json> sent;
  // Stays -1 until Serve has returned, so it cannot be mistaken for the 0 and 1 the tests expect.
  int status = -1;
  // Filters by the method name alone. Replies carry no method and drop out, while a request the
  // server itself sends is found too; the pull test uses this for the refresh request. The result
  // holds copies, so it does not depend on the session living on.
  std::vector<json> Notifications(const std::string& method) const {
    std::vector<json> found;
    for (const json& m : sent) {
      if (m.value("method", "") == method) {
        found.push_back(m);
      }
    }
    return found;
  }
  // The pointer leads into sent, so it is valid only while this Session lives and sent is
  // unchanged. It is null when no message has the id; an error with a null id never matches.
  const json* Reply(int id) const {
    for (const json& m : sent) {
      if (m.contains("id") && m["id"] == id) {
        return &m;
      }
    }
    return nullptr;
  }
};

// Runs a whole session from a prepared input: Serve reads the source until it returns, and only
// then is the collected output cut back into messages. Nothing can be sent in answer to a reply,
// so the ids and positions in the input must be fixed beforehand.
Session RunSession(const std::string& input, zp5test::MemoryWorkspace& workspace,
                   std::size_t chunk = 4096) {
  zp5test::MemorySource source(input, chunk);
  std::string output;
  const std::function<void(std::string_view)> write = [&](std::string_view t) { output += t; };
  Session session;
  session.status = Serve(source, workspace, write, "test");
  // The framing read back plainly.
  std::size_t at = 0;
  // Each turn reads one header and one body and moves on by the length the header gives. A length
  // that does not fit its body makes the parser throw or puts the next turn at a wrong place, so
  // wrong framing fails the test as well.
  while (at < output.size()) {
    const std::size_t blank = output.find("\r\n\r\n", at);
    EXPECT_EQ(output.compare(at, 16, "Content-Length: "), 0);
    // "Content-Length: " is 16 characters long, and the digits run from there to the blank line.
    // With the blank line found at at + 18 the number has 2 digits. This reading expects no other
    // header field beside the length.
    const std::size_t length = std::stoul(output.substr(at + 16, blank - at - 16));
    session.sent.push_back(json::parse(output.substr(blank + 4, length)));
    at = blank + 4 + length;
  }
  return session;
}

// For tests that do not care about the disk: the workspace is new and no file is put into it.
Session RunSession(const std::string& input) {
  zp5test::MemoryWorkspace workspace;
  return RunSession(input, workspace);
}

// From here on the plain name Message means this function and hides the type that the framing test
// above uses, so code below would have to write "struct Message" to get the type.
std::string Message(const json& message) { return Frame(message.dump()); }

std::string Request(int id, const std::string& method, json params = json::object()) {
  return Message({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

std::string Notify(const std::string& method, json params = json::object()) {
  return Message({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// The handshake uses id 1, and Close uses 99. The tests number their own requests in between, so
// that Reply finds the right message.
std::string Initialize(json capabilities = json::object()) {
  return Request(1, "initialize", {{"capabilities", capabilities}}) + Notify("initialized");
}

// This address stands for the path /work/zp5.ini, the key under which tests put the file into a
// workspace's disk. The two must be changed together.
const std::string kUri = "file:///work/zp5.ini";

// The document opens as version 1, so changes in the tests count from 2.
std::string OpenDocument(const std::string& text, const std::string& uri = kUri) {
  return Notify(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "ini"}, {"version", 1}, {"text", text}}}});
}

// The order matters for the exit status: an exit after a shutdown ends with 0, an exit without one
// ends with 1. The shutdown also makes the server publish the diagnostics it still holds back, so
// a session closed this way shows its last check.
std::string Close() { return Request(99, "shutdown") + Notify("exit"); }

// A range on one line whose end is not part of it, as the protocol has it: from 18 to 19 is the
// single character at 18.
json RangeOf(uint64_t line, uint64_t from, uint64_t to) {
  return {{"start", {{"line", line}, {"character", from}}},
          {"end", {{"line", line}, {"character", to}}}};
}

// "OutFile=" + Cyrillic and an emoji + ".c ": the white space finding at
// byte column 27 is UTF-16 character 18.
const std::string kMistaken = "OutFile=\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82" +
                              std::string("\xf0\x9f\x98\x80") + ".c \nmaxZP5 = 100\nminZP5=0\n";

// Returns a copy of the first finding with this code, or a JSON null when there is none. Tests use
// is_null() both to demand a finding and to demand its absence.
json FindingOf(const json& diagnostics, const std::string& code) {
  for (const json& d : diagnostics) {
    if (d["code"] == code) {
      return d;
    }
  }
  return nullptr;
}

// The same text is checked under four offers of the client. Before the space stand 8 characters of
// key, 6 Cyrillic letters, the emoji and ".c": 8 + 12 + 4 + 2 = 26 bytes, 8 + 6 + 2 + 2 = 18
// UTF-16 units and 8 + 6 + 1 + 2 = 17 code points. No offer, or one with only an unknown name,
// gives UTF-16, the protocol's default.
TEST(LspSession, DiagnosticsInTheNegotiatedEncoding) {
  const struct {
    json capabilities;
    const char* encoding;
    uint64_t column;  // the outfile-space finding's
    uint64_t end;     // its line's end
  } kCases[] = {
      {json::object(), "utf-16", 18, 19},
      {{{"general", {{"positionEncodings", {"utf-32", "utf-16"}}}}}, "utf-32", 17, 18},
      {{{"general", {{"positionEncodings", {"utf-8"}}}}}, "utf-8", 26, 27},
      {{{"general", {{"positionEncodings", {"latin-1"}}}}}, "utf-16", 18, 19},
  };
  for (const auto& c : kCases) {
    const Session session =
        RunSession(Initialize(c.capabilities) + OpenDocument(kMistaken) + Close());
    EXPECT_EQ(session.status, 0);
    const json* init = session.Reply(1);
    ASSERT_NE(init, nullptr);
    EXPECT_EQ((*init)["result"]["capabilities"]["positionEncoding"], c.encoding);
    const std::vector<json> published = session.Notifications("textDocument/publishDiagnostics");
    ASSERT_EQ(published.size(), 1U) << c.encoding;
    EXPECT_EQ(published[0]["params"]["uri"], kUri);
    const json& diagnostics = published[0]["params"]["diagnostics"];
    const json space = FindingOf(diagnostics, "outfile-space");
    ASSERT_FALSE(space.is_null()) << diagnostics.dump();
    EXPECT_EQ(space["range"], RangeOf(0, c.column, c.end)) << c.encoding;
    // In the protocol 1 is an error, 2 a warning, 3 an information and 4 a hint.
    EXPECT_EQ(space["severity"], 2);
    EXPECT_EQ(space["source"], "zp5-check");
    EXPECT_EQ(space["relatedInformation"][0]["message"].get<std::string>().substr(0, 11),
              "fix: write ");
    const json nearKey = FindingOf(diagnostics, "near-key");
    ASSERT_FALSE(nearKey.is_null());
    EXPECT_EQ(nearKey["range"], RangeOf(1, 0, 12));
  }
}

TEST(LspSession, ChangesMendAndAreCheckedOnceInARow) {
  std::string input = Initialize() + OpenDocument(kMistaken);
  // Line 2 ("maxZP5 = 100") mended by deleting its two spaces, then a
  // thousand changes that type and delete a character on line 3.
  const auto change = [](int version, json range, const std::string& text) {
    // The innermost braces are a key and its value, the next pair makes them the change object,
    // and the outer pair makes an array of one change. With one pair fewer the JSON library would
    // build contentChanges as an object, which is not what the protocol calls for.
    return Notify("textDocument/didChange",
                  {{"textDocument", {{"uri", kUri}, {"version", version}}},
                   {"contentChanges", {{{"range", range}, {"text", text}}}}});
  };
  // The right-hand space goes first. In "maxZP5 = 100" the spaces are at 6 and 8; deleting the one
  // at 8 leaves the other at 6, while the opposite order would move the second to 7.
  input += change(2, RangeOf(1, 8, 9), "") + change(3, RangeOf(1, 6, 7), "");
  // "minZP5=0" is 8 characters long, so the "5" is typed at its end and then taken away, and each
  // turn leaves the line as it was. The versions go up by two a turn: the last turn, i = 999,
  // sends 4 + 1998 = 2002 and 5 + 1998 = 2003, the version expected below.
  for (int i = 0; i < 1000; ++i) {
    input += change(4 + 2 * i, RangeOf(2, 8, 8), "5") + change(5 + 2 * i, RangeOf(2, 8, 9), "");
  }
  zp5test::MemoryWorkspace workspace;
  const Session session = RunSession(input + Close(), workspace);
  const std::vector<json> published = session.Notifications("textDocument/publishDiagnostics");
  // Everything came at once: one check, of the last version (the request
  // "shutdown" flushes it).
  ASSERT_EQ(published.size(), 1U);
  EXPECT_EQ(published[0]["params"]["version"], 2003);
  const json& diagnostics = published[0]["params"]["diagnostics"];
  EXPECT_TRUE(FindingOf(diagnostics, "near-key").is_null()) << diagnostics.dump();
  EXPECT_FALSE(FindingOf(diagnostics, "outfile-space").is_null());
  // A full change replaces the text.
  const Session full = RunSession(
      Initialize() + OpenDocument(kMistaken) +
      Notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                        {"contentChanges", {{{"text", "maxZP5=1\n"}}}}}) +
      Close());
  // A change without a range stands for the whole document. The new text has no "OutFile=" line,
  // so the finding about that can only come from the replacement.
  const json after = full.Notifications("textDocument/publishDiagnostics")[0]["params"];
  EXPECT_FALSE(FindingOf(after["diagnostics"], "no-outfile").is_null()) << after.dump();
}

// `text` with the edits of a code action applied (UTF-16 positions).
std::string Applied(std::string text, const json& action) {
  // Works as an editor would: the edits' places all refer to the text before the action, so they
  // are applied from the end backwards. The count of one document and the lookups with at() make
  // an action for another document, or one without edits, fail the test.
  const json& changes = action.at("edit").at("changes");
  EXPECT_EQ(changes.size(), 1U);
  std::vector<json> edits = changes.at(kUri);
  // Converts through the model and not through the server's own OffsetOf, so an error there is not
  // repeated here. It looks at the text as it stands at the moment of the call, which is the
  // unchanged text during the sort.
  const auto at = [&](const json& p) {
    return ModelOffset(text, {p["line"].get<uint64_t>(), p["character"].get<uint64_t>()});
  };
  std::sort(edits.begin(), edits.end(), [&](const json& a, const json& b) {
    return at(a["range"]["start"]) > at(b["range"]["start"]);
  });
  for (const json& edit : edits) {  // the last first: the earlier places stay
    const std::size_t from = at(edit["range"]["start"]);
    // The end is converted before the replacement takes place. Edits further back have already
    // been made, but they lie behind this range and leave its line and characters alone.
    text.replace(from, at(edit["range"]["end"]) - from, edit["newText"].get<std::string>());
  }
  return text;
}

// Asks for code actions with and without a filter, applies them to the text and checks the result
// again in a new session, so the test judges what the edits do and not only how they look.
TEST(LspSession, CodeActionsApplyTheCertainFixes) {
  std::string ini = kMistaken;  // a fix on each of lines 1 to 3
  ini.replace(ini.find("minZP5=0"), 8, "minZP5=0,5");
  // A null filter leaves "only" out of the context, which asks for actions of any kind. The range
  // runs between the starts of two lines; from equal to to makes it an empty range at a line's
  // start, and that still brings the actions of that line.
  const auto ask = [&](int id, uint64_t from, uint64_t to, json only) {
    json context = {{"diagnostics", json::array()}};
    if (!only.is_null()) {
      context["only"] = only;
    }
    return Request(id, "textDocument/codeAction",
                   {{"textDocument", {{"uri", kUri}}},
                    {"range",
                     {{"start", {{"line", from}, {"character", 0}}},
                      {"end", {{"line", to}, {"character", 0}}}}},
                    {"context", context}});
  };
  const Session session =
      RunSession(Initialize() + OpenDocument(ini) + ask(5, 1, 1, nullptr) +
                 ask(6, 0, 3, json::array({"quickfix"})) +
                 ask(7, 2, 2, json::array({"source.fixAll"})) + ask(8, 3, 3, nullptr) + Close());
  const json line1 = (*session.Reply(5))["result"];
  // near-key's quick fix, its allow, and all of them
  ASSERT_EQ(line1.size(), 3U) << line1.dump();
  EXPECT_EQ(line1[0]["kind"], "quickfix");
  EXPECT_NE(line1[0]["title"].get<std::string>().find("[near-key]"), std::string::npos);
  std::string mended = ini;
  mended.replace(mended.find("maxZP5 = 100"), 12, "maxZP5=100");
  EXPECT_EQ(Applied(ini, line1[0]), mended);
  EXPECT_EQ(line1[1]["title"], "Allow [near-key] on this line");
  EXPECT_EQ(line1[2]["kind"], "source.fixAll");
  const std::string fixed = Applied(ini, line1[2]);
  // Every certain fix applied: the text checks clean of those codes.
  const Session again = RunSession(Initialize() + OpenDocument(fixed) + Close());
  const json left =
      again.Notifications("textDocument/publishDiagnostics")[0]["params"]["diagnostics"];
  for (const char* code : {"outfile-space", "near-key", "number-trailing"}) {
    EXPECT_TRUE(FindingOf(left, code).is_null()) << code << " in " << fixed;
  }
  const json quickFixes = (*session.Reply(6))["result"];
  EXPECT_EQ(
      std::count_if(quickFixes.begin(), quickFixes.end(),
                    [](const json& a) { return a.value("title", "").rfind("Fix [", 0) == 0; }),
      3)
      << quickFixes.dump();
  // The filter "quickfix" covers the allow actions as well as the fixes, but it keeps the
  // source.fixAll action out.
  for (const json& action : quickFixes) {
    EXPECT_EQ(action["kind"], "quickfix");
  }
  const json fixAll = (*session.Reply(7))["result"];
  ASSERT_EQ(fixAll.size(), 1U);
  EXPECT_EQ(Applied(ini, fixAll[0]), fixed);
  // A line without a finding: only the action for all.
  EXPECT_EQ((*session.Reply(8))["result"].size(), 1U);
}

TEST(LspSession, HoverSaysWhatZp5MakesOfALine) {
  const std::string ini =
      "OutFile=pwm.c\n"            // 0
      "CString=const int t[]={\n"  // 1
      "maxZP5=50\n"                // 2
      "maxZP5=1e2\n"               // 3
      "minZP5=0\n"                 // 4
      "CString=};\n"               // 5
      "minZP5=7\n"                 // 6
      "OutFile=other.c\n"          // 7
      "; a comment\n";             // 8
  const struct {
    uint64_t line;
    const char* says;  // "": no hover
  } kCases[] = {
      {0, "zp5 writes pwm.c: 1 line before the table, 256 rows for 0 to 99.609375"},
      {0, "zp5 writes the file \"pwm.c\""},
      {1, "leader line: copied into the output before the table"},
      {2, "maxZP5 reads as 50, but line 4 replaces it: the upper end is 100"},
      {3,
       "maxZP5 reads as 100: the upper end; the table runs from 0 at address 0 to 99.609375 "
       "at address 255 in steps of 0.390625, entries 0 to 100"},
      {4, "minZP5 reads as 0: the lower end"},
      {5, "trailer line: copied into the output after the table"},
      {6,
       "minZP5 reads as 7, but zp5 does not read it: its range ends at the first \"minZP5=\" "
       "line (line 5)"},
      {7, "zp5 does not read this line: the first \"OutFile=\" line (line 1) names the output"},
      {8, ""},
  };
  std::string input = Initialize() + OpenDocument(ini);
  int id = 10;
  // The ten rows take the ids 10 to 19 in table order; the two extra documents use 30 and 31, out
  // of their way. The loop over the replies starts again at 10 and must go through the table in
  // the same order.
  for (const auto& c : kCases) {
    input += Request(
        id++, "textDocument/hover",
        {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", c.line}, {"character", 2}}}});
  }
  // Past a Ctrl-Z, nothing is read.
  input += OpenDocument("OutFile=t.c\nminZP5=0\n\x1a\nCString=x\n", "file:///work/z/zp5.ini") +
           Request(30, "textDocument/hover",
                   {{"textDocument", {{"uri", "file:///work/z/zp5.ini"}}},
                    {"position", {{"line", 3}, {"character", 0}}}});
  // No "minZP5=" line: no line replaces the "maxZP5=" line; there is no table.
  input += OpenDocument("OutFile=pwm.c\nmaxZP5=2\n", "file:///work/m/zp5.ini") +
           Request(31, "textDocument/hover",
                   {{"textDocument", {{"uri", "file:///work/m/zp5.ini"}}},
                    {"position", {{"line", 1}, {"character", 0}}}});
  const Session session = RunSession(input + Close());
  // These two answers are compared whole, not searched for a part: such a line must get this one
  // sentence and nothing beside it.
  ASSERT_NE(session.Reply(30), nullptr);
  EXPECT_EQ((*session.Reply(30))["result"]["contents"]["value"],
            "zp5 never reads this line: the Ctrl-Z before it ends the file for zp5");
  ASSERT_NE(session.Reply(31), nullptr);
  EXPECT_EQ((*session.Reply(31))["result"]["contents"]["value"],
            "maxZP5 reads as 2, but zp5 writes no table: there is no \"minZP5=\" line (exit "
            "status 3)");
  id = 10;
  for (const auto& c : kCases) {
    const json* reply = session.Reply(id++);
    ASSERT_NE(reply, nullptr);
    // For a line with nothing to say, a comment here, the request is still answered, but with a
    // null result. A missing reply has already failed above.
    if (*c.says == '\0') {
      EXPECT_TRUE((*reply)["result"].is_null()) << reply->dump();
      continue;
    }
    const std::string value = (*reply)["result"]["contents"]["value"];
    EXPECT_NE(value.find(c.says), std::string::npos) << "line " << c.line << ": " << value;
  }
}

// The editor's text and the file on disk can differ in bytes the editor does not show. The server
// has to look at both, say which of them a finding comes from, and not tell the same byte twice
// when both have it.
TEST(LspSession, HiddenBytesComeFromTheFileOnDisk) {
  zp5test::MemoryWorkspace workspace;
  const std::string text = "OutFile=t.c\nmaxZP5=100\nminZP5=0\n";
  workspace.disk["/work/zp5.ini"] = "\xef\xbb\xbf" + text;  // the editor dropped the BOM
  const auto hover = [](int id, uint64_t line) {
    return Request(
        id, "textDocument/hover",
        {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", line}, {"character", 0}}}});
  };
  const Session session = RunSession(
      Initialize() + OpenDocument(text) + hover(5, 0) + hover(6, 1) + Close(), workspace);
  const json diagnostics =
      session.Notifications("textDocument/publishDiagnostics")[0]["params"]["diagnostics"];
  const json bom = FindingOf(diagnostics, "bom");
  ASSERT_FALSE(bom.is_null()) << diagnostics.dump();
  EXPECT_NE(bom["message"].get<std::string>().find("in the file on disk"), std::string::npos);
  EXPECT_EQ(bom["range"]["start"], json({{"line", 0}, {"character", 0}}));
  // zp5 reads the file on disk: the BOM hides its "OutFile=" line, so it
  // writes nothing and exits 1, as the command line says.
  const json noOutFile = FindingOf(diagnostics, "no-outfile");
  ASSERT_FALSE(noOutFile.is_null()) << diagnostics.dump();
  EXPECT_NE(noOutFile["message"].get<std::string>().find("in the file on disk"), std::string::npos);
  const std::string onDisk =
      "in the file on disk, with bytes the editor does not show (bom), zp5 writes nothing: "
      "there is no \"OutFile=\" line; exit status 1";
  // Both lines get the same answer although one names the output and the other the range: zp5
  // writes nothing from the file on disk, so what a single line would mean in the editor's text
  // does not count.
  for (const int id : {5, 6}) {
    ASSERT_NE(session.Reply(id), nullptr);
    EXPECT_EQ((*session.Reply(id))["result"]["contents"]["value"], onDisk);
  }

  // The editor's text shows the BOM itself: once, not as a disk finding.
  const Session shown =
      RunSession(Initialize() + OpenDocument(workspace.disk["/work/zp5.ini"]) + Close(), workspace);
  // Here the document and the disk are the same bytes, so the BOM is a finding of the text itself,
  // and its message must not speak of the disk.
  const json own =
      shown.Notifications("textDocument/publishDiagnostics")[0]["params"]["diagnostics"];
  ASSERT_EQ(std::count_if(own.begin(), own.end(), [](const json& d) { return d["code"] == "bom"; }),
            1);
  EXPECT_EQ(FindingOf(own, "bom")["message"].get<std::string>().find("on disk"), std::string::npos);

  // Saved without it, the disk is read again.
  std::string input = Initialize() + OpenDocument(text);
  zp5test::MemoryWorkspace later;
  later.disk["/work/zp5.ini"] = text;
  input += Notify("textDocument/didSave", {{"textDocument", {{"uri", kUri}}}});
  const Session saved = RunSession(input + Close(), later);
  EXPECT_TRUE(
      FindingOf(
          saved.Notifications("textDocument/publishDiagnostics").back()["params"]["diagnostics"],
          "bom")
          .is_null());
}

// The file on disk is read no further than twice the document and 64 KiB:
// a Ctrl-Z with a byte after it at the end of that is told, one just past it
// is not.
TEST(LspSession, TheFileOnDiskIsReadOnlyAsFarAsTheDocumentNeeds) {
  const std::string text = "OutFile=t.c\nmaxZP5=100\nminZP5=0\n";
  // The text has 12 + 11 + 9 = 32 bytes, so the limit is 64 + 65536 = 65600 bytes.
  const std::size_t limit = 2 * text.size() + 64 * 1024;
  // With limit - 2 the Ctrl-Z is byte 65598 and the "C" after it is byte 65599, the last one
  // inside the limit. With limit itself the Ctrl-Z is byte 65600, the first one outside.
  for (const std::size_t at : {limit - 2, limit}) {
    zp5test::MemoryWorkspace workspace;
    // One comment line fills the gap: 32 bytes of text, 2 for "; ", at - 35 times "x" and 1 for
    // the LF add up to exactly at. The check below guards this sum, on which the whole test rests.
    std::string disk = text + "; " + std::string(at - text.size() - 3, 'x') + "\n";
    ASSERT_EQ(disk.size(), at);
    workspace.disk["/work/zp5.ini"] = disk + "\x1a" + "CString=after\n";
    const Session session = RunSession(Initialize() + OpenDocument(text) + Close(), workspace);
    const json diagnostics =
        session.Notifications("textDocument/publishDiagnostics")[0]["params"]["diagnostics"];
    EXPECT_EQ(FindingOf(diagnostics, "ctrl-z").is_null(), at == limit)
        << "Ctrl-Z at " << at << ": " << diagnostics.dump();
  }
}

// A configuration with a line of every kind: the output, a leader of two
// "CString=" lines around a comment, the range (a number with a rest zp5
// does not read), a trailer, a "maxZP5=" line never read, and a Ctrl-Z.
const std::string kEveryKind =
    "OutFile=pwm.c\n"  // 0
    "CString=a\n"      // 1
    "; note\n"         // 2
    "CString=b\n"      // 3
    "maxZP5=2,5\n"     // 4
    "minZP5=0\n"       // 5
    "CString=};\n"     // 6
    "maxZP5=7\n"       // 7
    "\x1a"
    "CString=x\n";  // 8: past the Ctrl-Z

// Adds the document to the parameters a request already has. The argument is a copy, so the
// caller's object stays as it was, and it must be a JSON object.
json AtDocument(json params) {
  params["textDocument"] = {{"uri", kUri}};
  return params;
}

// The choice depends on what stands between the line's start and the cursor: a beginning shared by
// some keys offers those, an empty one offers the four keys, and text that is a complete key or no
// beginning of one offers nothing. What follows the cursor does not matter, as the last row shows.
TEST(LspSession, CompletionOffersTheKeysAtALineStart) {
  const struct {
    uint64_t line, character;
    std::vector<std::string> labels;
  } kCases[] = {
      {9, 0, {"OutFile=", "CString=", "maxZP5=", "minZP5="}},  // an empty line
      {1, 1, {"CString="}},                                    // "C"
      {4, 3, {"maxZP5="}},                                     // "max"
      {4, 1, {"maxZP5=", "minZP5="}},                          // "m"
      {4, 8, {}},                                              // inside the number
      {2, 1, {}},                                              // a comment
      {0, 8, {}},                                              // the whole key typed
      {3, 0, {"OutFile=", "CString=", "maxZP5=", "minZP5="}},  // before a key
  };
  std::string input = Initialize() + OpenDocument(kEveryKind);
  int id = 10;
  for (const auto& c : kCases) {
    input += Request(id++, "textDocument/completion",
                     AtDocument({{"position", {{"line", c.line}, {"character", c.character}}}}));
  }
  const Session session = RunSession(input + Close());
  id = 10;
  for (const auto& c : kCases) {
    const json* reply = session.Reply(id++);
    ASSERT_NE(reply, nullptr);
    std::vector<std::string> labels;
    for (const json& item : reply->at("result")) {
      labels.push_back(item.at("label").get<std::string>());
      // 14 is the protocol's number for a keyword.
      EXPECT_EQ(item.at("kind"), 14);
      // The edit replaces what was typed with the key.
      EXPECT_EQ(item.at("textEdit").at("range"), RangeOf(c.line, 0, c.character));
      EXPECT_EQ(item.at("textEdit").at("newText"), item.at("label"));
    }
    // The order counts too: the keys must come in the order the table gives, not merely be
    // present.
    EXPECT_EQ(labels, c.labels) << c.line << ":" << c.character;
  }
}

TEST(LspSession, SymbolsTokensAndHintsOfEveryKindOfLine) {
  const json wholeText = {
      {"range",
       {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 10}, {"character", 0}}}}}};
  const Session session = RunSession(
      Initialize() + OpenDocument(kEveryKind) +
      Request(5, "textDocument/documentSymbol", AtDocument(json::object())) +
      Request(6, "textDocument/semanticTokens/full", AtDocument(json::object())) +
      Request(7, "textDocument/inlayHint", AtDocument(wholeText)) +
      Request(8, "textDocument/inlayHint", AtDocument({{"range", RangeOf(7, 0, 3)}})) + Close());
  const json init = (*session.Reply(1))["result"]["capabilities"];
  EXPECT_EQ(init["semanticTokensProvider"]["legend"]["tokenTypes"],
            json({"keyword", "string", "number", "comment"}));
  // Tokens name their type by its index in the legend and their modifiers by a bit for each entry,
  // so the order of these lists is part of what the client relies on: "comment" is 3, and "unused"
  // at index 0 is the bit of value 1.
  EXPECT_EQ(init["semanticTokensProvider"]["legend"]["tokenModifiers"], json({"unused"}));

  // The outline: {name, detail, kind, first line, last line}.
  const struct {
    const char* name;
    const char* detail;
    int kind;
    uint64_t first, last;
  } kSymbols[] = {
      {"pwm.c", "the output file", 1, 0, 0},
      {"leader", "2 lines copied before the table", 3, 1, 3},
      {"range", "256 rows from 0 to 1.9921875, entries 0 to 2", 18, 4, 5},
      {"trailer", "1 line copied after the table", 3, 6, 6},
  };
  const json symbols = (*session.Reply(5))["result"];
  ASSERT_EQ(symbols.size(), std::size(kSymbols)) << symbols.dump();
  for (std::size_t i = 0; i < std::size(kSymbols); ++i) {
    EXPECT_EQ(symbols[i]["name"], kSymbols[i].name);
    EXPECT_EQ(symbols[i]["detail"], kSymbols[i].detail);
    EXPECT_EQ(symbols[i]["kind"], kSymbols[i].kind);
    EXPECT_EQ(symbols[i]["range"]["start"]["line"], kSymbols[i].first) << kSymbols[i].name;
    EXPECT_EQ(symbols[i]["range"]["end"]["line"], kSymbols[i].last) << kSymbols[i].name;
  }
  EXPECT_EQ(symbols[0]["selectionRange"], RangeOf(0, 8, 13));  // the name itself
  const json range = symbols[2]["children"];
  ASSERT_EQ(range.size(), 2U);
  EXPECT_EQ(range[0]["name"], "maxZP5");
  EXPECT_EQ(range[0]["detail"], "2");  // the value read, not "2,5"
  // The selection stops behind the part of the number that is read: "maxZP5=2" is 8 characters,
  // and ",5" stays outside.
  EXPECT_EQ(range[0]["selectionRange"], RangeOf(4, 0, 8));
  EXPECT_EQ(range[1]["name"], "minZP5");
  EXPECT_EQ(range[1]["detail"], "0");

  // The tokens, made absolute: {line, character, length, type, modifiers};
  // types keyword 0, string 1, number 2, comment 3; modifier 1: unused.
  const std::vector<std::array<uint64_t, 5>> kTokens = {
      {0, 0, 8, 0, 0},  {0, 8, 5, 1, 0},                   // OutFile=pwm.c
      {1, 0, 8, 0, 0},  {1, 8, 1, 1, 0},                   // CString=a
      {2, 0, 6, 3, 0},                                     // ; note
      {3, 0, 8, 0, 0},  {3, 8, 1, 1, 0},                   // CString=b
      {4, 0, 7, 0, 0},  {4, 7, 1, 2, 0}, {4, 8, 2, 2, 1},  // maxZP5=2,5: ",5" not read
      {5, 0, 7, 0, 0},  {5, 7, 1, 2, 0},                   // minZP5=0
      {6, 0, 8, 0, 0},  {6, 8, 2, 1, 0},                   // CString=};
      {7, 0, 7, 0, 1},  {7, 7, 1, 2, 1},                   // maxZP5=7, never read
      {8, 0, 10, 3, 1},                                    // the Ctrl-Z and what follows
  };
  const json data = (*session.Reply(6))["result"]["data"];
  // The tokens come as one flat list with five numbers for each, so a length that is not a
  // multiple of five would put the numbers read below out of place.
  ASSERT_EQ(data.size() % 5, 0U);
  std::vector<std::array<uint64_t, 5>> tokens;
  uint64_t line = 0;
  uint64_t character = 0;
  for (std::size_t i = 0; i + 4 < data.size(); i += 5) {
    line += data[i].get<uint64_t>();
    character = data[i].get<uint64_t>() == 0 ? character + data[i + 1].get<uint64_t>()
                                             : data[i + 1].get<uint64_t>();
    tokens.push_back({line, character, data[i + 2], data[i + 3], data[i + 4]});
  }
  EXPECT_EQ(tokens, kTokens);

  // The hints: after each number read its value, on "minZP5=" the table.
  const json hints = (*session.Reply(7))["result"];
  const struct {
    uint64_t line, character;
    const char* label;
  } kHints[] = {
      {4, 10, "= 2"},
      {5, 8, "= 0; 256 rows from 0 to 1.9921875, entries 0 to 2"},
      {7, 8, "(not read)"},
  };
  ASSERT_EQ(hints.size(), std::size(kHints)) << hints.dump();
  for (std::size_t i = 0; i < std::size(kHints); ++i) {
    EXPECT_EQ(hints[i]["position"],
              json({{"line", kHints[i].line}, {"character", kHints[i].character}}));
    EXPECT_EQ(hints[i]["label"], kHints[i].label);
  }
  // Only the lines asked for.
  const json one = (*session.Reply(8))["result"];
  ASSERT_EQ(one.size(), 1U);
  EXPECT_EQ(one[0]["label"], "(not read)");
}

TEST(LspSession, ADocumentAbove16MiBHasNoTokens) {
  // 16 MiB exactly is coloured; one byte more is not.
  std::string text(std::size_t{16} << 20, 'x');
  // Eight characters take the place of eight, so the text keeps its exact size and the limit is
  // tested to the byte.
  text.replace(0, 8, "CString=");
  const auto tokens = [](const std::string& doc) {
    const Session session = RunSession(
        Initialize() + OpenDocument(doc) +
        Request(5, "textDocument/semanticTokens/full", AtDocument(json::object())) + Close());
    return session.Reply(5)->at("result").at("data").size();
  };
  // Two tokens of five numbers each. Beyond the limit the request still succeeds, with an empty
  // list in place of an error.
  EXPECT_EQ(tokens(text), 10U);  // the key and the value
  EXPECT_EQ(tokens(text + "x"), 0U);
}

TEST(LspSession, TablesThatStopOrAreNoneInTheHints) {
  // In the first row the ends are 3 * 2^63 and -2^63, so a step is 2^65 / 256 = 2^57. Row 127 is
  // 63 * 2^57, still below 2^63; row 128 is 64 * 2^57 = 2^63, where zp5 stops. In the second row
  // the lower end already lies below -2^63, so not even address 0 is written. In the last row
  // 2e4932 is more than the 80-bit format can hold, whose largest value is about 1.19e4932.
  const struct {
    const char* ini;
    uint64_t line;
    const char* label;
  } kCases[] = {
      {"OutFile=t.c\nmaxZP5=27670116110564327424\nminZP5=-9223372036854775808\n", 2,
       "= -9.223372037e+18; rows 0 to 127, then zp5 stops"},  // Domain at 2^63
      {"OutFile=t.c\nmaxZP5=1e19\nminZP5=-1e19\n", 2, "= -1e+19; no rows: zp5 stops at address 0"},
      {"maxZP5=4\nminZP5=0\n", 1, "= 0; no table"},  // no "OutFile=": nothing written
      {"OutFile=t.c\nmaxZP5=2e4932\nminZP5=0\n", 1, "= overflows"},
  };
  for (const auto& c : kCases) {
    const Session session = RunSession(
        Initialize() + OpenDocument(c.ini) +
        Request(5, "textDocument/inlayHint", AtDocument({{"range", RangeOf(c.line, 0, 1)}})) +
        Close());
    const json* reply = session.Reply(5);
    ASSERT_NE(reply, nullptr);
    const json hints = reply->at("result");
    // Only the one line is asked about, so the hint of the other number in the same document must
    // not turn up.
    ASSERT_EQ(hints.size(), 1U) << c.ini;
    EXPECT_EQ(hints.at(0).at("label"), c.label) << c.ini;
  }
}

// The action applied to `text` and saved behind `bom`, then the text
// checked again: its codes.
std::vector<std::string> CodesAfter(const std::string& text, const json& action,
                                    const std::string& bom) {
  // The disk gets the edited text too, behind the same BOM. Otherwise the new session would
  // compare the editor's text with a file from before the edit, and findings from the disk's bytes
  // would not be tested fairly.
  const std::string applied = Applied(text, action);
  zp5test::MemoryWorkspace workspace;
  workspace.disk["/work/zp5.ini"] = bom + applied;
  const Session again = RunSession(Initialize() + OpenDocument(applied) + Close(), workspace);
  const json diagnostics =
      again.Notifications("textDocument/publishDiagnostics").at(0)["params"]["diagnostics"];
  // Codes are kept in the published order and repeated ones are not merged, so the caller can
  // compare their number with the number of findings before.
  std::vector<std::string> codes;
  for (const json& d : diagnostics) {
    codes.push_back(d.at("code").get<std::string>());
  }
  return codes;
}

// A first session collects the findings, a second one asks for the actions of each, and for each
// finding one more session checks the text with its allow action applied. Each action is applied
// to the original text, never on top of another.
TEST(LspSession, AllowingAFindingHidesItAndNothingElse) {
  const struct {
    std::string text;
    std::string bom;  // before the text on disk
  } kCases[] = {
      // A finding on line 1, one on a later line with CR LF, one about the
      // whole file, and one from the disk's bytes.
      {"OutFile=t.c \r\nmaxZP5 = 100\r\nminZP5=0\r\n", "\xef\xbb\xbf"},
      // One line and no line break: the whole file's allows go after it.
      {"OutFile=t.c ", ""},
  };
  for (const auto& c : kCases) {
    zp5test::MemoryWorkspace workspace;
    workspace.disk["/work/zp5.ini"] = c.bom + c.text;
    const Session session = RunSession(Initialize() + OpenDocument(c.text) + Close(), workspace);
    const json diagnostics =
        session.Notifications("textDocument/publishDiagnostics")[0]["params"]["diagnostics"];
    // The loops below check one action for each finding, so with no findings they would pass
    // without testing anything.
    ASSERT_GE(diagnostics.size(), 2U) << diagnostics.dump();
    int id = 10;
    std::string input = Initialize() + OpenDocument(c.text);
    for (const json& d : diagnostics) {
      // The request carries the finding's own range and the finding itself, as an editor sends
      // them when the user asks about a marked place.
      input += Request(id++, "textDocument/codeAction",
                       AtDocument({{"range", d["range"]}, {"context", {{"diagnostics", {d}}}}}));
    }
    const Session asked = RunSession(input + Close(), workspace);
    id = 10;
    for (const json& d : diagnostics) {
      const std::string code = d.at("code").get<std::string>();
      const json actions = (*asked.Reply(id++))["result"];
      // Only the beginning of the title is compared, because what follows the code differs with
      // the place the finding is allowed for.
      const auto allow = std::find_if(actions.begin(), actions.end(), [&](const json& a) {
        return a.value("title", std::string()).find("Allow [" + code + "]") == 0;
      });
      ASSERT_NE(allow, actions.end()) << code << ": " << actions.dump();
      EXPECT_EQ((*allow)["kind"], "quickfix");
      const std::vector<std::string> left = CodesAfter(c.text, *allow, c.bom);
      EXPECT_EQ(std::count(left.begin(), left.end(), code), 0) << code;
      EXPECT_EQ(std::count(left.begin(), left.end(), "unknown-code"), 0) << code;
      // Exactly one finding fewer: this fails when the allow hides a second finding and also when
      // the edit brings a new one. The check for unknown-code above would name the likeliest new
      // one, an allow whose code is not recognised.
      EXPECT_EQ(left.size(), diagnostics.size() - 1) << code << " hid others too";
    }
  }
}

TEST(LspSession, SettingsFilterAndLinkTheFindings) {
  // number-trailing (a warning) and last-entry-short (a note).
  const std::string text = "OutFile=t.c\nmaxZP5=255,5\nminZP5=0\n";
  // Gives the codes of one publication in their order, so that a comparison shows both what was
  // filtered and how the rest is sorted.
  const auto codes = [](const json& published) {
    std::vector<std::string> found;
    for (const json& d : published["params"]["diagnostics"]) {
      found.push_back(d.at("code").get<std::string>());
    }
    return found;
  };
  const auto configure = [](json settings) {
    return Notify("workspace/didChangeConfiguration", {{"settings", std::move(settings)}});
  };
  zp5test::MemoryWorkspace workspace;
  workspace.manual = "file:///usr/share/doc/zp5/zp5-check.html";
  // The initial settings leave out number-trailing and let through everything down to notes, so of
  // the two findings only the note last-entry-short is left in the first publication.
  const json options = {{"exclude", {"number-trailing"}}, {"severity", "note"}};
  const Session session = RunSession(
      Request(1, "initialize",
              {{"capabilities", json::object()}, {"initializationOptions", options}}) +
          // Each request publishes what came before it.
          Notify("initialized") + OpenDocument(text) +
          Request(4, "textDocument/documentSymbol", AtDocument(json::object())) +
          configure({{"zp5-check", {{"exclude", json::array()}}}}) +  // number-trailing back
          Request(5, "textDocument/documentSymbol", AtDocument(json::object())) +
          configure(json::object()) +  // eglot's empty settings
          Request(6, "textDocument/documentSymbol", AtDocument(json::object())) +
          configure({{"severity", "warning"}, {"exclude", "wrap,bom"}}) + Close(),
      workspace);
  const std::vector<json> published = session.Notifications("textDocument/publishDiagnostics");
  // The document's opening, the emptied exclude list and the last settings bring one publication
  // each. The symbol requests in between keep them apart; without them the changes would be
  // checked together. The last one is flushed by the shutdown in Close.
  ASSERT_EQ(published.size(), 3U);  // the empty settings change nothing
  EXPECT_EQ(codes(published[0]), std::vector<std::string>({"last-entry-short"}));
  // Emptying the exclude list brings the warning back, also when the settings are wrapped in an
  // object named "zp5-check". The last settings come without that wrapper and give the list as one
  // string with commas; there the severity "warning" drops the note.
  EXPECT_EQ(codes(published[1]), std::vector<std::string>({"last-entry-short", "number-trailing"}));
  EXPECT_EQ(codes(published[2]), std::vector<std::string>({"number-trailing"}));
  // The link is the manual's address with the code as its anchor. The finding at index 1 is
  // number-trailing, as the comparison of the codes above has shown.
  EXPECT_EQ(published[1]["params"]["diagnostics"][1]["codeDescription"]["href"],
            "file:///usr/share/doc/zp5/zp5-check.html#number-trailing");
  // A code or severity the settings cannot mean is told, and changes nothing.
  const Session wrong =
      RunSession(Initialize() + OpenDocument(text) +
                 configure({{"exclude", "number-trailng"}, {"severity", "warnings"}}) + Close());
  const std::vector<json> told = wrong.Notifications("window/showMessage");
  // Each of the two wrong settings gets its own message, so the first does not keep the second
  // from being looked at.
  ASSERT_EQ(told.size(), 2U);
  EXPECT_EQ(told[0]["params"]["message"],
            "zp5-check: 'number-trailng' in the setting exclude is no code of zp5-check");
  EXPECT_EQ(told[1]["params"]["message"],
            "zp5-check: the setting severity is error, warning or note, not 'warnings'");
  EXPECT_EQ(codes(wrong.Notifications("textDocument/publishDiagnostics").back()),
            std::vector<std::string>({"last-entry-short", "number-trailing"}));
  // Without a manual, no link.
  const Session plain = RunSession(Initialize() + OpenDocument(text) + Close());
  EXPECT_FALSE(plain.Notifications("textDocument/publishDiagnostics")[0]["params"]["diagnostics"][0]
                   .contains("codeDescription"));
}

TEST(LspSession, PulledWhenTheClientAsks) {
  // A client that announces this capability fetches the diagnostics itself, so the server must not
  // publish them as well, or the findings would be shown twice.
  const json pull = {{"textDocument", {{"diagnostic", json::object()}}}};
  const Session session = RunSession(
      Initialize(pull) + OpenDocument(kMistaken) +
      Request(5, "textDocument/diagnostic", {{"textDocument", {{"uri", kUri}}}}) +
      Request(6, "textDocument/diagnostic", {{"textDocument", {{"uri", "file:///none"}}}}) +
      Close());
  EXPECT_TRUE(session.Notifications("textDocument/publishDiagnostics").empty());
  const json* reply = session.Reply(5);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ((*reply)["result"]["kind"], "full");
  EXPECT_FALSE(FindingOf((*reply)["result"]["items"], "outfile-space").is_null());
  ASSERT_NE(session.Reply(6), nullptr);
  // -32602 is the error for invalid parameters: a document that was never opened cannot be
  // checked.
  EXPECT_EQ((*session.Reply(6))["error"]["code"], -32602);

  // New settings: a client that can be asked to pull again is asked, and its
  // next pull follows them; one that cannot is not asked.
  const auto settled = [&](const json& capabilities) {
    // The settings arrive after the document was opened and before the pull, so the reply has to
    // be made with the new settings, whether the client was asked to pull again or not.
    return RunSession(
        Initialize(capabilities) + OpenDocument(kMistaken) +
        Notify("workspace/didChangeConfiguration", {{"settings", {{"exclude", "outfile-space"}}}}) +
        Request(5, "textDocument/diagnostic", {{"textDocument", {{"uri", kUri}}}}) + Close());
  };
  json refreshing = pull;
  refreshing["workspace"] = {{"diagnostics", {{"refreshSupport", true}}}};
  // The two clients differ only in refreshSupport. The presence of "workspace" in the capabilities
  // tells them apart in the check below, so adding that key to the plain one would change what is
  // expected.
  for (const json& capabilities : {refreshing, pull}) {
    const Session configured = settled(capabilities);
    const std::vector<json> asked = configured.Notifications("workspace/diagnostic/refresh");
    ASSERT_EQ(asked.size(), capabilities.contains("workspace") ? 1U : 0U);
    if (!asked.empty()) {
      EXPECT_TRUE(asked[0].contains("id"));  // a request of the server's
    }
    EXPECT_TRUE(
        FindingOf(configured.Reply(5)->at("result").at("items"), "outfile-space").is_null());
  }
}

// Every malformed or untimely message gets its error (or is dropped, for a
// notification), and the session goes on.
TEST(LspSession, ProtocolErrors) {
  const std::string hover =
      R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":)"
      R"({"textDocument":{"uri":"file:///x"},"position":{"line":0,"character":0}}})";
  // Most faulty bodies are written by hand and passed to Frame, since the JSON library could not
  // produce them. The codes are those of JSON-RPC and the protocol: -32700 for text that cannot be
  // parsed, -32600 for an invalid request, -32601 for an unknown method and -32002 for a request
  // before initialize. The error has a null id where no usable id could be read from the message.
  const struct {
    const char* what;
    std::string input;
    int code;     // of the error in reply to id 7, or with a null id; 0: no error at all
    bool nullId;  // the error has a null id
    int status;
  } kCases[] = {
      {"a request before initialize", Frame(hover) + Initialize() + Close(), -32002, false, 0},
      {"a notification before initialize", Notify("textDocument/didOpen") + Initialize() + Close(),
       0, false, 0},
      {"a body that is no JSON", Initialize() + Frame("{\"id\":7,") + Close(), -32700, true, 0},
      {"invalid UTF-8 in the JSON",
       Initialize() + Frame("{\"id\":7,\"method\":\"\xff\"}") + Close(), -32700, true, 0},
      {"a malformed text string", Initialize() + Frame("{\"params\":{\"text\":\"\\q\"}}") + Close(),
       -32700, true, 0},
      {"no Content-Length", Initialize() + "Content-Type: x\r\n\r\n" + Close(), -32700, true, 0},
      {"a Content-Length that is no number", Initialize() + "Content-Length: 1x\r\n\r\n" + Close(),
       -32700, true, 0},
      {"an endless header line", Initialize() + std::string(100000, 'h') + "\r\n\r\n" + Close(),
       -32700, true, 0},
      {"a body of more than 1 GiB", Initialize() + "Content-Length: 2000000000\r\n\r\n{}", 0, false,
       1},
      {"an unknown method", Initialize() + Request(7, "zp5/unknown") + Close(), -32601, false, 0},
      {"a body nested 100000 deep",
       Initialize() +
           Frame(R"({"jsonrpc":"2.0","id":7,"method":"zp5/deep","params":)" +
                 std::string(100000, '[') + std::string(100000, ']') + "}") +
           Close(),
       -32601, false, 0},
      {"an unknown notification", Initialize() + Notify("zp5/unknown") + Close(), 0, false, 0},
      {"an id that is an object",
       Initialize() + Frame(R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})") + Close(), -32600,
       true, 0},
      {"no method", Initialize() + Frame(R"({"jsonrpc":"2.0","id":7})") + Close(), -32600, false,
       0},
      {"an array", Initialize() + Frame("[1]") + Close(), -32600, true, 0},
      {"initialize twice", Initialize() + Request(7, "initialize") + Close(), -32600, false, 0},
      {"a request after shutdown",
       Initialize() + Request(2, "shutdown") + Frame(hover) + Notify("exit"), -32600, false, 0},
      {"params of the wrong types",
       Initialize() +
           Request(7, "textDocument/hover", {{"textDocument", "x"}, {"position", {{"line", -1}}}}) +
           OpenDocument("x") +
           Notify("textDocument/didChange",
                  {{"textDocument", {{"uri", kUri}}}, {"contentChanges", {{{"range", 1}}}}}) +
           Close(),
       0, false, 0},
      {"exit without shutdown", Initialize() + Notify("exit"), 0, false, 1},
      {"the input ends inside a body", Initialize() + "Content-Length: 50\r\n\r\n{\"id\"", 0, false,
       1},
      {"the input ends inside a header", Initialize() + "Content-Len", 0, false, 1},
      {"nothing at all", "", 0, false, 1},
  };
  for (const auto& c : kCases) {
    // The input is fed once with a chunk size of 1 and once with 4096, so that the outcome is
    // shown not to depend on where the reads happen to cut a header or a body.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
      zp5test::MemoryWorkspace workspace;
      const Session session = RunSession(c.input, workspace, chunk);
      EXPECT_EQ(session.status, c.status) << c.what;
      std::vector<json> errors;
      for (const json& m : session.sent) {
        if (m.contains("error")) {
          errors.push_back(m);
        }
      }
      // With code 0 the whole session must be free of errors, not only the reply to id 7. Faulty
      // notifications belong here because JSON-RPC forbids answering them, and so do inputs that
      // end early, which show only in the exit status.
      if (c.code == 0) {
        EXPECT_TRUE(errors.empty()) << c.what << ": " << (errors.empty() ? "" : errors[0].dump());
        continue;
      }
      // Exactly one error: a fault that threw the reader out of step would turn the messages after
      // it into further errors.
      ASSERT_EQ(errors.size(), 1U) << c.what;
      EXPECT_EQ(errors[0]["error"]["code"], c.code) << c.what;
      EXPECT_EQ(errors[0]["id"], c.nullId ? json(nullptr) : json(7)) << c.what;
      // The session went on: a shutdown after the fault is answered.
      if (c.status == 0) {
        // The usual end is Close with its shutdown under id 99. The row about a request after
        // shutdown sends its own shutdown with id 2 and no Close, so either reply counts.
        EXPECT_TRUE(session.Reply(99) != nullptr || session.Reply(2) != nullptr) << c.what;
      }
    }
  }
}

// An empty path means that the address names no file on this machine: another host, another
// scheme, or a name with a NUL byte, which no path can hold. Escapes such as %20 are decoded, and
// the host "localhost" counts the same as no host.
TEST(LspSession, PathsOfUris) {
  EXPECT_EQ(PathOfUri("file:///tmp/a%20b/zp5.ini"), "/tmp/a b/zp5.ini");
  EXPECT_EQ(PathOfUri("file://localhost/x"), "/x");
  EXPECT_EQ(PathOfUri("file://host/x"), "");
  EXPECT_EQ(PathOfUri("untitled:1"), "");
  EXPECT_EQ(PathOfUri("file:///a%00b"), "");
}

}  // namespace
}  // namespace zp5::lsp
