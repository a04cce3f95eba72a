// The server's methods.
#include "lsp/server.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "check/check_codes.h"
#include "lsp/check_adapter.h"
#include "lsp/text_positions.h"

namespace zp5::lsp {

namespace {

using nlohmann::json;

// JSON-RPC's and the protocol's error codes.
enum ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  // This code is the language server protocol's own; the ones above are JSON-RPC's.
  kServerNotInitialized = -32002,
};

// The text sync the server asks for; a change without a range (full sync)
// is taken too.
constexpr int kIncrementalSync = 2;

// The file on disk is read only as far as the document needs: its hidden
// bytes make it at most twice the text (UTF-16, or a CR before every LF),
// and a 64 KiB margin covers a short text. A larger file (a sparse one, a
// log the editor shows in part) is read no further: its findings past that
// point are not told.
constexpr uint64_t kDiskReadMargin = uint64_t{64} * 1024;
// A text of 1,000 bytes lets 2 * 1,000 + 65,536 = 67,536 bytes of the file be read. The size is
// widened to 64 bits before it is doubled, so a 32-bit size_t cannot wrap.
uint64_t DiskReadLimit(std::size_t textSize) { return 2 * uint64_t{textSize} + kDiskReadMargin; }

// The semantic tokens' legend: a token's type is its index here, and the
// one modifier marks what zp5 never reads (a number's rest, a key line
// that does not count, the bytes past a Ctrl-Z).
enum TokenType : int { kKeyword, kString, kNumber, kComment };
// The order must follow TokenType: SendTokens writes the enumerator's number, and the client looks
// it up in this list, which Initialize sends as the legend.
constexpr std::array<const char*, 4> kTokenTypes = {"keyword", "string", "number", "comment"};
constexpr const char* kUnusedModifier = "unused";
// Modifiers travel as a bit set: bit 0 stands for the first entry of the legend's modifier list,
// and kUnusedModifier is its one entry, hence 1.
constexpr int kUnusedBit = 1;
// The largest document coloured: 16 MiB.
constexpr std::size_t kTokenedBytes = std::size_t{16} << 20;

// The protocol's kinds of symbols and completion items.
constexpr int kSymbolFile = 1;
constexpr int kSymbolNamespace = 3;
constexpr int kSymbolArray = 18;
constexpr int kSymbolConstant = 14;
constexpr int kCompletionKeyword = 14;

// The four keys as completion offers them.
struct KeyHelp {
  std::string_view key;
  const char* detail;
};
// Completion offers the matching keys in this order. Each key includes its "=", since the text
// typed is compared with the whole of it.
constexpr std::array<KeyHelp, 4> kKeyHelp = {{
    {"OutFile=", "the output file's name (the first such line counts)"},
    {"CString=", "a line copied into the output, before or after the table"},
    {"maxZP5=", "the upper end of the range (before minZP5=; the last one counts)"},
    {"minZP5=", "the lower end of the range, address 0 (the first one ends the leader)"},
}};

// The directive zp5-check reads in a comment line.
constexpr std::string_view kAllowNextLine = "; zp5-check: allow-next-line ";
// AllowAction appends the finding's code directly to either prefix, so the trailing space belongs
// to the directive.
constexpr std::string_view kAllowFile = "; zp5-check: allow ";

// The severities by name, as --severity takes them.
bool SeverityOfName(const std::string& name, FindingSeverity& severity) {
  if (name == "error") {
    severity = FindingSeverity::kError;
  } else if (name == "warning") {
    severity = FindingSeverity::kWarning;
  } else if (name == "note") {
    severity = FindingSeverity::kNote;
  } else {
    // `severity` keeps what it held, so Configure can warn about the name and go on with the old
    // setting.
    return false;
  }
  return true;
}

// What the server keeps of an open document. Open creates it, Change edits `text`, Save renews
// `disk`, and Check brings `checked` up to date when a request or a publication needs it.
struct Document {
  std::string text;
  std::string path;  // empty: no file behind it
  int64_t version = 0;
  LineHint hint;
  DiskCheck disk;
  CheckedText checked;
  // The byte offsets in `checked` fit `text` only while this is true. Whatever alters `text` or
  // `disk` must clear it, and whatever reads `checked` must call Check first.
  bool current = false;  // `checked` is of `text`
};

// The pointer leads into `object` and lives no longer than it does. Null means that the member is
// absent or that `object` is no object; a member whose value is JSON null still gives a pointer, a
// difference Handle relies on for "result": null.
const json* Member(const json& object, const char* key) {
  if (!object.is_object()) {
    return nullptr;
  }
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A member of another type counts as absent, so a chain of lookups through a client's optional
// capabilities needs a null test at each step but no type test.
const json* ObjectMember(const json& object, const char* key) {
  const json* member = Member(object, key);
  return member != nullptr && member->is_object() ? member : nullptr;
}

// `value` is written only on success. The type is tested before get(), which would otherwise throw
// on a member that is no string.
bool GetString(const json& object, const char* key, std::string& value) {
  const json* member = Member(object, key);
  if (member == nullptr || !member->is_string()) {
    return false;
  }
  value = member->get<std::string>();
  return true;
}

// Takes whole numbers from 0 up: -1 is refused, and so is 3.0, which the JSON library holds as a
// floating-point number. The sign test comes before the conversion, which would turn -1 into a
// huge line number.
bool GetUnsigned(const json& object, const char* key, uint64_t& value) {
  const json* member = Member(object, key);
  if (member == nullptr || !member->is_number_integer() ||
      (!member->is_number_unsigned() && member->get<int64_t>() < 0)) {
    return false;
  }
  value = member->get<uint64_t>();
  return true;
}

// Both numbers must be there. On failure `position` may already hold the new line, so callers drop
// it when this returns false.
bool GetPosition(const json& object, const char* key, Position& position) {
  const json* member = ObjectMember(object, key);
  return member != nullptr && GetUnsigned(*member, "line", position.line) &&
         GetUnsigned(*member, "character", position.character);
}

const char* EncodingName(PositionEncoding encoding) {
  switch (encoding) {
    case PositionEncoding::kUtf8:
      return "utf-8";
    case PositionEncoding::kUtf16:
      return "utf-16";
    case PositionEncoding::kUtf32:
      return "utf-32";
  }
  // Reached only with a value outside the enumeration; UTF-16 is what the protocol assumes when
  // nothing is agreed.
  return "utf-16";
}

// The protocol's numbers, where a smaller one is graver. Shown compares severities through them,
// so their order matters as much as their values.
int SeverityNumber(FindingSeverity severity) {
  switch (severity) {
    case FindingSeverity::kError:
      return 1;
    case FindingSeverity::kWarning:
      return 2;
    case FindingSeverity::kNote:
      return 3;
  }
  return 3;
}

json PositionJson(Position position) {
  return {{"line", position.line}, {"character", position.character}};
}

json RangeJson(Position start, Position end) {
  return {{"start", PositionJson(start)}, {"end", PositionJson(end)}};
}

// Both ranges are half open, so ranges that merely touch do not overlap: for 3 to 5 and an edit at
// 5 of length 2, the test 5 < 5 fails.
bool Overlaps(std::size_t start, std::size_t end, const TextEdit& edit) {
  return edit.offset < end && start < edit.offset + edit.length;
}

// One client's session. Serve hands it the messages; Handle parses one and Dispatch picks the
// method for it. Notifications change documents_ and note their URIs in changed_, and
// PublishChanged later turns those into diagnostics. Requests check the document first if it is
// out of date, then answer from the result. The workspace and the output function are held by
// reference and must outlive the server.
class Server {
 public:
  Server(Workspace& workspace, const std::function<void(std::string_view)>& output,
         std::string_view version)
      : workspace_(workspace), output_(output), version_(version) {}

  void Handle(Message& message);
  void Refused(ReadOutcome outcome);
  bool exited() const { return exited_; }
  // The protocol wants status 0 only when a shutdown request came before the end. Serve uses this
  // for an "exit" and for an input that simply ends, so a client that vanishes without a shutdown
  // gives 1.
  int ExitStatus() const { return shutDown_ ? 0 : 1; }
  /// Publishes the diagnostics of the documents changed since the last time.
  void PublishChanged();

 private:
  void Send(const json& message);
  void Reply(const json& id, json result);
  void Fail(const json& id, int code, const std::string& text);
  void Dispatch(const std::string& method, const json& id, bool request, const json& params,
                Message& message);
  json Initialize(const json& params);
  void Open(const json& params, Message& message);
  void Change(const json& params, Message& message);
  void Save(const json& params);
  void Close(const json& params);
  json Hover(const json& params);
  json CodeActions(const json& params);
  json Completion(const json& params);
  json DocumentSymbols(const json& params);
  void SendTokens(const json& id, const json& params);
  json InlayHints(const json& params);
  void Configure(const json& settings);
  void Warn(const std::string& text);
  bool Shown(const EditorFinding& finding) const;
  json AllowAction(const std::string& uri, const Document& document, const EditorFinding& finding);
  json PullDiagnostics(const json& params);
  Document* Find(const json& params, std::string& uri);
  void Check(Document& document);
  json DiagnosticsJson(const std::string& uri, Document& document);
  json TextEdits(const Document& document, const std::vector<const TextEdit*>& edits);
  bool TakeText(const json& holder, Message& message, std::string& text);
  bool TextView(const json& holder, const Message& message, std::string_view& text);

  Workspace& workspace_;
  // A reference, not a copy: the function given to Serve has to live as long as this object.
  const std::function<void(std::string_view)>& output_;
  std::string version_;
  bool initialized_ = false;
  bool shutDown_ = false;
  bool exited_ = false;
  bool pull_ = false;            // the client asks for diagnostics; none are pushed
  bool refreshSupport_ = false;  // a pulling client may be asked to pull again
  // Numbers the refresh requests, so that no two of them share an id.
  int refreshes_ = 0;
  // Settled once, in Initialize. Every conversion between the client's positions and byte offsets
  // has to use it, or columns go wrong on lines with characters outside ASCII.
  PositionEncoding encoding_ = PositionEncoding::kUtf16;
  std::set<std::string> excluded_;                     // --exclude's codes
  FindingSeverity severity_ = FindingSeverity::kNote;  // --severity's: this or graver
  // Keyed by the URI exactly as the client spells it. A map keeps its elements in place, so the
  // pointer Find returns stays good while other documents are opened, until its own is closed.
  std::map<std::string, Document> documents_;
  // URIs whose diagnostics are due. As a set it holds a document once however many edits came in,
  // so ten changes in a row lead to one publication.
  std::set<std::string> changed_;
};

void Server::Send(const json& message) {
  // Messages and fix texts quote the configuration's bytes; those that are
  // no UTF-8 go out as U+FFFD rather than stopping the dump.
  const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
  // Content-Length counts bytes, so it is taken from the finished dump, after bad bytes have been
  // replaced: U+FFFD takes three bytes and can make the body longer than the strings it was built
  // from.
  output_("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void Server::Reply(const json& id, json result) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

// `id` is null when the request's own id could not be read, as JSON-RPC asks.
void Server::Fail(const json& id, int code, const std::string& text) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
}

// Answers a message that MessageReader skipped. Its id was not read, so the error carries a null
// one, and the session goes on with the next message.
void Server::Refused(ReadOutcome outcome) {
  switch (outcome) {
    case ReadOutcome::kBadHeader:
      Fail(nullptr, kParseError, "a header without a valid Content-Length: skipped");
      break;
    case ReadOutcome::kTooLarge:
      Fail(nullptr, kInvalidRequest, "a message of more than 1 GiB: skipped");
      break;
    case ReadOutcome::kBadBody:
      Fail(nullptr, kParseError, "the body is no JSON: a \"text\" string is malformed");
      break;
    // Neither is a refusal: Serve hands a read message to Handle and leaves its loop at the end of
    // the input.
    case ReadOutcome::kMessage:
    case ReadOutcome::kEnd:
      break;
  }
}

// Sorts a message by its members: one with an "id" is a request and must get exactly one answer,
// one without is a notification and gets none, even when it fails. References into `parsed` are
// passed down, so it has to stay alive until Dispatch returns.
void Server::Handle(Message& message) {
  // With exceptions turned off the parser returns a discarded value for malformed input, which is
  // why the next test is needed.
  const json parsed = json::parse(message.json, nullptr, false);
  if (parsed.is_discarded()) {
    Fail(nullptr, kParseError, "the body is no JSON");
    return;
  }
  std::string method;
  const json* id = Member(parsed, "id");
  const bool request = id != nullptr;
  // "id": null is refused here as well: the member is present, so the message counts as a request,
  // but null is neither an integer nor a string.
  if (request && !id->is_number_integer() && !id->is_string()) {
    Fail(nullptr, kInvalidRequest, "a request's id is a number or a string");
    return;
  }
  // A message with an id and no method is the client's response, such as the one to the refresh
  // request that Configure sends. It is dropped if it has a "result" or an "error"; a "result" of
  // null counts, because Member returns a pointer to it.
  if (!GetString(parsed, "method", method)) {
    // A response to a request of ours (there are none), or no message.
    if (!request || (Member(parsed, "result") == nullptr && Member(parsed, "error") == nullptr)) {
      Fail(request ? *id : json(nullptr), kInvalidRequest, "a message without a method");
    }
    return;
  }
  const json* params = Member(parsed, "params");
  // Stands in for missing parameters, so that the methods find no members instead of needing a
  // case for "no params".
  const json none = json::object();
  try {
    Dispatch(method, request ? *id : json(nullptr), request, params != nullptr ? *params : none,
             message);
  } catch (const json::exception& problem) {
    // A member of a type the protocol does not allow there.
    if (request) {
      Fail(*id, kInvalidParams, problem.what());
    }
  } catch (const std::bad_alloc&) {
    if (request) {
      Fail(*id, kInternalError, "out of memory");
    }
  }
}

// The order of the tests is the session's life: "exit" works at any time, then nothing but
// "initialize" is accepted, and after "shutdown" each request is refused. Notifications that come
// too early or too late are dropped without a word.
void Server::Dispatch(const std::string& method, const json& id, bool request, const json& params,
                      Message& message) {
  if (method == "exit") {
    exited_ = true;
    return;
  }
  if (!initialized_) {
    if (method == "initialize" && request) {
      Reply(id, Initialize(params));
    } else if (request) {
      Fail(id, kServerNotInitialized, "the server is not initialized");
    }
    return;
  }
  if (shutDown_) {
    if (request) {
      Fail(id, kInvalidRequest, "the server is shut down");
    }
    return;
  }
  if (!request) {
    if (method == "textDocument/didOpen") {
      Open(params, message);
    } else if (method == "textDocument/didChange") {
      Change(params, message);
    } else if (method == "textDocument/didSave") {
      Save(params);
    } else if (method == "textDocument/didClose") {
      Close(params);
    } else if (method == "workspace/didChangeConfiguration") {
      if (const json* settings = Member(params, "settings"); settings != nullptr) {
        Configure(*settings);
      }
    }
    return;  // initialized, $/cancelRequest, $/setTrace and the unknown
  }
  // For a client that is pushed diagnostics, those of its last edits thus arrive ahead of the
  // answer. For one that pulls, this just empties changed_.
  PublishChanged();  // what came before a request is answered before it
  if (method == "shutdown") {
    // Set before the reply; from here on requests are refused and ExitStatus gives 0.
    shutDown_ = true;
    Reply(id, nullptr);
  } else if (method == "initialize") {
    Fail(id, kInvalidRequest, "the server is initialized already");
  } else if (method == "textDocument/hover") {
    Reply(id, Hover(params));
  } else if (method == "textDocument/codeAction") {
    Reply(id, CodeActions(params));
  } else if (method == "textDocument/completion") {
    Reply(id, Completion(params));
  } else if (method == "textDocument/documentSymbol") {
    Reply(id, DocumentSymbols(params));
  } else if (method == "textDocument/semanticTokens/full") {
    SendTokens(id, params);
  } else if (method == "textDocument/inlayHint") {
    Reply(id, InlayHints(params));
  } else if (method == "textDocument/diagnostic") {
    json result = PullDiagnostics(params);
    // PullDiagnostics returns null for a document that is not open. A report is an object, so null
    // cannot be mistaken for one, and the request fails instead of getting an empty report that
    // would read as "no findings".
    if (result.is_null()) {
      Fail(id, kInvalidParams, "no such document is open");
    } else {
      Reply(id, std::move(result));
    }
  } else {
    Fail(id, kMethodNotFound, "unknown method " + method);
  }
}

// Reads what the client can do before anything depends on it, then answers with what the server
// offers. initialized_ is set first, so a second "initialize" is refused by Dispatch.
json Server::Initialize(const json& params) {
  initialized_ = true;
  const json* capabilities = ObjectMember(params, "capabilities");
  const json* general = capabilities != nullptr ? ObjectMember(*capabilities, "general") : nullptr;
  const json* encodings = general != nullptr ? Member(*general, "positionEncodings") : nullptr;
  if (encodings != nullptr && encodings->is_array()) {
    // The client lists encodings in its order of preference, so the first known one wins:
    // ["utf-32", "utf-16"] gives UTF-32. With no list, or none known, encoding_ stays UTF-16. An
    // entry that is no string compares unequal and is passed over.
    for (const json& name : *encodings) {
      if (name == "utf-8" || name == "utf-16" || name == "utf-32") {
        encoding_ = name == "utf-8"    ? PositionEncoding::kUtf8
                    : name == "utf-32" ? PositionEncoding::kUtf32
                                       : PositionEncoding::kUtf16;
        break;
      }
    }
  }
  const json* text =
      capabilities != nullptr ? ObjectMember(*capabilities, "textDocument") : nullptr;
  // The mere presence of the capability decides it, whatever it contains. From then on diagnostics
  // go out only as answers to "textDocument/diagnostic".
  pull_ = text != nullptr && ObjectMember(*text, "diagnostic") != nullptr;
  const json* workspace =
      capabilities != nullptr ? ObjectMember(*capabilities, "workspace") : nullptr;
  const json* diagnostics =
      workspace != nullptr ? ObjectMember(*workspace, "diagnostics") : nullptr;
  refreshSupport_ = diagnostics != nullptr && Member(*diagnostics, "refreshSupport") != nullptr &&
                    *Member(*diagnostics, "refreshSupport") == true;
  // The options have the same form as the later settings. No document is open yet, so Configure
  // has nothing to republish, but its warnings about a bad setting go out ahead of the reply to
  // "initialize".
  if (const json* options = Member(params, "initializationOptions"); options != nullptr) {
    Configure(*options);
  }
  json tokenTypes = json::array();
  for (const char* type : kTokenTypes) {
    tokenTypes.push_back(type);
  }
  return {
      {"capabilities",
       {{"positionEncoding", EncodingName(encoding_)},
        {"textDocumentSync",
         {{"openClose", true}, {"change", kIncrementalSync}, {"save", {{"includeText", false}}}}},
        {"hoverProvider", true},
        {"codeActionProvider", {{"codeActionKinds", {"quickfix", "source.fixAll"}}}},
        {"completionProvider", {{"resolveProvider", false}}},
        {"documentSymbolProvider", true},
        {"semanticTokensProvider",
         {{"legend", {{"tokenTypes", tokenTypes}, {"tokenModifiers", {kUnusedModifier}}}},
          {"full", true},
          {"range", false}}},
        {"inlayHintProvider", true},
        {"diagnosticProvider",
         {{"interFileDependencies", false}, {"workspaceDiagnostics", false}}}}},
      {"serverInfo", {{"name", "zp5-check"}, {"version", version_}}}};
}

// Finds the text that belongs to `holder`. MessageReader has replaced the string by an index into
// `spans`: for "text":0 with the span {0, 3} this is the first three bytes of `texts`. The view
// borrows from the message or from its parsed JSON and is void once either changes.
bool Server::TextView(const json& holder, const Message& message, std::string_view& text) {
  const json* value = Member(holder, "text");
  if (value == nullptr) {
    return false;
  }
  // A text still present as a string is taken from the JSON itself.
  if (value->is_string()) {
    text = value->get_ref<const std::string&>();
    return true;
  }
  uint64_t index = 0;
  // The index comes out of the message's JSON, so it is checked against the spans before use; a
  // number the client wrote itself may point nowhere.
  if (!GetUnsigned(holder, "text", index) || index >= message.spans.size()) {
    return false;
  }
  const TextSpan span = message.spans[static_cast<std::size_t>(index)];
  text = std::string_view(message.texts).substr(span.offset, span.length);
  return true;
}

// The text of `holder`, taken over without a copy when it is the message's
// only text.
bool Server::TakeText(const json& holder, Message& message, std::string& text) {
  std::string_view view;
  if (!TextView(holder, message, view)) {
    return false;
  }
  // True when the view covers the whole buffer and no other span needs it. A text that came as a
  // JSON string lies elsewhere, fails the pointer test and is copied.
  if (message.spans.size() == 1 && view.data() == message.texts.data() &&
      view.size() == message.texts.size()) {
    text = std::move(message.texts);
    message.texts.clear();
    // With the spans gone, a second member that names the same index is refused by TextView rather
    // than given an empty text.
    message.spans.clear();
  } else {
    text.assign(view);
  }
  return true;
}

// Null when the parameters name no document or it is not open. `uri` is set whenever one was
// named; callers use it as the key for changed_ and in their answers.
Document* Server::Find(const json& params, std::string& uri) {
  const json* item = ObjectMember(params, "textDocument");
  if (item == nullptr || !GetString(*item, "uri", uri)) {
    return nullptr;
  }
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

// Takes over the text and builds the new entry apart, so a message without a usable URI or text
// leaves documents_ alone. Opening a URI that is already open replaces its entry.
void Server::Open(const json& params, Message& message) {
  const json* item = ObjectMember(params, "textDocument");
  std::string uri;
  if (item == nullptr || !GetString(*item, "uri", uri)) {
    return;
  }
  Document document;
  if (!TakeText(*item, message, document.text)) {
    return;
  }
  if (const json* version = Member(*item, "version");
      version != nullptr && version->is_number_integer()) {
    document.version = version->get<int64_t>();
  }
  document.path = PathOfUri(uri);
  documents_[uri] = std::move(document);
  // The "didOpen" parameters name the document as those of "didSave" do, so Save reads the disk
  // and marks the document for publication. It looks the document up by its URI, hence the entry
  // must be stored first.
  Save(params);
}

// The changes are applied in order, each to the text the one before it left, as the protocol
// defines their positions. A malformed change is passed over and the others still count.
void Server::Change(const json& params, Message& message) {
  std::string uri;
  Document* document = Find(params, uri);
  const json* changes = Member(params, "contentChanges");
  if (document == nullptr || changes == nullptr || !changes->is_array()) {
    return;
  }
  for (const json& change : *changes) {
    const json* range = ObjectMember(change, "range");
    if (range == nullptr) {
      std::string text;
      if (TakeText(change, message, text)) {
        document->text = std::move(text);
        // The hint was made from the text just replaced, so it starts afresh.
        document->hint = {};
      }
      continue;
    }
    Position start;
    Position end;
    std::string_view text;
    if (!GetPosition(*range, "start", start) || !GetPosition(*range, "end", end) ||
        !TextView(change, message, text)) {
      continue;
    }
    // ApplyChange gets the document's own hint, where the requests that only look something up
    // work on a copy of it.
    ApplyChange(document->text, start, end, text, encoding_, document->hint);
  }
  if (const json* item = ObjectMember(params, "textDocument"); item != nullptr) {
    if (const json* version = Member(*item, "version");
        version != nullptr && version->is_number_integer()) {
      document->version = version->get<int64_t>();
    }
  }
  // The new text is not checked here, only marked: typing quickly costs one check at the next
  // publication or request instead of one per keystroke. `disk` stays as it was at the last open
  // or save.
  document->current = false;
  changed_.insert(uri);
}

// Reads the file on disk again: its hidden bytes are known at open and save.
void Server::Save(const json& params) {
  std::string uri;
  Document* document = Find(params, uri);
  if (document == nullptr) {
    return;
  }
  // Cleared first, so that a file that is gone or cannot be opened now leaves no findings from the
  // earlier read.
  document->disk = {};
  if (!document->path.empty()) {
    if (std::unique_ptr<check::CheckInput> disk = workspace_.DiskInput(document->path)) {
      // The limit follows the size of the editor's text. Past::kEnd makes the file look as if it
      // ended there, so an enormous file costs no more than the document calls for.
      check::LimitedInput bounded(std::move(disk), DiskReadLimit(document->text.size()),
                                  check::LimitedInput::Past::kEnd);
      document->disk = CheckDiskBytes(bounded, document->path);
    }
  }
  // The text may be unchanged, but CheckText also takes `disk`, so the old result no longer holds.
  document->current = false;
  changed_.insert(uri);
}

void Server::Close(const json& params) {
  std::string uri;
  if (Find(params, uri) == nullptr) {
    return;
  }
  documents_.erase(uri);
  changed_.erase(uri);
  // A client keeps pushed diagnostics until they are replaced, so an empty list has to remove
  // them. A client that pulls was sent none.
  if (!pull_) {
    Send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
  }
}

// Does nothing while the result is current, so each method can call it before reading `checked`.
// Several requests on an unchanged document share one check.
void Server::Check(Document& document) {
  if (document.current) {
    return;
  }
  const std::unique_ptr<check::CheckInput> input =
      workspace_.TextInput(document.path, document.text);
  // A document with no file behind it is checked under this name, since there is no path to give.
  const std::string_view name =
      document.path.empty() ? std::string_view("zp5.ini") : std::string_view(document.path);
  document.checked = CheckText(*input, name, document.text, document.disk);
  // Set last, so a check that throws leaves the document marked as out of date.
  document.current = true;
}

// Serves both the pushed and the pulled diagnostics, so that they cannot differ.
json Server::DiagnosticsJson(const std::string& uri, Document& document) {
  Check(document);
  const std::vector<EditorFinding>& findings = document.checked.findings;
  std::vector<std::size_t> offsets;
  // Findings that Shown will drop get their offsets too. That keeps the numbering simple: finding
  // i has its start at 2 * i and its end at 2 * i + 1, so finding 3 uses positions 6 and 7.
  for (const EditorFinding& finding : findings) {
    offsets.push_back(finding.offset);
    offsets.push_back(finding.end);
  }
  const std::vector<Position> positions = PositionsOf(document.text, offsets, encoding_);
  json diagnostics = json::array();
  const std::string manual = workspace_.ManualUri();
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const EditorFinding& finding = findings[i];
    if (!Shown(finding)) {
      continue;
    }
    const json range = RangeJson(positions[2 * i], positions[2 * i + 1]);
    json diagnostic = {{"range", range},
                       {"severity", SeverityNumber(finding.severity)},
                       {"code", finding.code},
                       {"source", "zp5-check"},
                       {"message", finding.message}};
    if (!manual.empty()) {
      // The code doubles as the anchor in the manual.
      diagnostic["codeDescription"] = {{"href", manual + "#" + finding.code}};
    }
    if (!finding.fix.empty()) {
      diagnostic["relatedInformation"] = {
          {{"location", {{"uri", uri}, {"range", range}}}, {"message", "fix: " + finding.fix}}};
    }
    diagnostics.push_back(std::move(diagnostic));
  }
  return diagnostics;
}

// Called before a request is answered and when the input pauses. It sends one notification per
// document in changed_ and then empties the set.
void Server::PublishChanged() {
  for (const std::string& uri : changed_) {
    const auto found = documents_.find(uri);
    if (found == documents_.end()) {
      continue;
    }
    if (pull_) {
      continue;  // checked when the client asks
    }
    json params = {{"uri", uri}, {"diagnostics", DiagnosticsJson(uri, found->second)}};
    // Lets the client tell which state of the text the diagnostics describe, should the user have
    // typed on meanwhile.
    params["version"] = found->second.version;
    Send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", std::move(params)}});
  }
  changed_.clear();
}

json Server::PullDiagnostics(const json& params) {
  std::string uri;
  Document* document = Find(params, uri);
  if (document == nullptr) {
    return nullptr;
  }
  return {{"kind", "full"}, {"items", DiagnosticsJson(uri, *document)}};
}

// A null result is a valid answer and shows nothing. It is given for a document that is not open,
// for a missing position and for a line there is nothing to say about.
json Server::Hover(const json& params) {
  std::string uri;
  Document* document = Find(params, uri);
  Position position;
  if (document == nullptr || !GetPosition(params, "position", position)) {
    return nullptr;
  }
  Check(*document);
  // A copy, so that a lookup leaves the document's hint as the last change made it.
  LineHint hint = document->hint;
  const std::size_t offset = OffsetOf(document->text, position, encoding_, &hint);
  const std::string text = DescribeLine(document->checked, document->text, offset);
  if (text.empty()) {
    return nullptr;
  }
  return {{"contents", {{"kind", "plaintext"}, {"value", text}}}};
}

// Turns byte edits into the protocol's form, in the order given. All the offsets are converted in
// one call; edit i owns the positions 2 * i and 2 * i + 1.
json Server::TextEdits(const Document& document, const std::vector<const TextEdit*>& edits) {
  std::vector<std::size_t> offsets;
  for (const TextEdit* edit : edits) {
    offsets.push_back(edit->offset);
    offsets.push_back(edit->offset + edit->length);
  }
  const std::vector<Position> positions = PositionsOf(document.text, offsets, encoding_);
  json list = json::array();
  for (std::size_t i = 0; i < edits.size(); ++i) {
    list.push_back({{"range", RangeJson(positions[2 * i], positions[2 * i + 1])},
                    {"newText", edits[i]->text}});
  }
  return list;
}

// Makes one pass over the findings for two purposes: the quick fixes and "allow" comments for the
// lines asked about, and `all`, the fixes of the whole document for one combined action. The edits
// are held as pointers into document->checked, so nothing in between may check the document again.
json Server::CodeActions(const json& params) {
  std::string uri;
  Document* document = Find(params, uri);
  const json* range = ObjectMember(params, "range");
  Position start;
  Position end;
  json actions = json::array();
  if (document == nullptr || range == nullptr || !GetPosition(*range, "start", start) ||
      !GetPosition(*range, "end", end)) {
    return actions;
  }
  Check(*document);
  // The fixes of the findings on the lines the range touches: a client
  // sends the cursor's place, which need not be the finding's column.
  LineHint hint = document->hint;
  const std::size_t from = OffsetOf(document->text, {start.line, 0}, encoding_, &hint);
  // A character beyond the end of a line means its end in the protocol, so the largest number
  // selects the rest of the last line. The maximum keeps a reversed range from giving an end
  // before its start.
  const std::size_t to =
      std::max(from, OffsetOf(document->text, {end.line, UINT64_MAX}, encoding_, &hint));
  bool wantQuickFix = true;
  bool wantFixAll = true;
  const json* context = ObjectMember(params, "context");
  if (const json* only = context != nullptr ? Member(*context, "only") : nullptr;
      only != nullptr && only->is_array()) {
    // Kinds are hierarchical, so a request for "source" also covers "source.fixAll". The kind is
    // cut to the length of the one asked for and then compared; "source.organizeImports" is no
    // such prefix and does not match.
    const auto asks = [&](std::string_view kind) {
      return std::any_of(only->begin(), only->end(), [&](const json& k) {
        return k.is_string() && kind.substr(0, k.get_ref<const std::string&>().size()) ==
                                    k.get_ref<const std::string&>();
      });
    };
    wantQuickFix = asks("quickfix");
    wantFixAll = asks("source.fixAll");
  }
  std::vector<json> allows;
  std::vector<const TextEdit*> all;
  for (const EditorFinding& finding : document->checked.findings) {
    if (!Shown(finding)) {
      continue;
    }
    // Both ends count as inside, so a cursor at the very end of the line still finds it. The
    // maximum covers a finding whose end lies before its offset.
    const bool here = finding.offset <= to && from <= std::max(finding.end, finding.offset);
    if (wantQuickFix && here) {
      allows.push_back(AllowAction(uri, *document, finding));
    }
    if (finding.edits.empty()) {
      continue;
    }
    std::vector<const TextEdit*> edits;
    for (const TextEdit& edit : finding.edits) {
      edits.push_back(&edit);
    }
    // A client rejects or garbles overlapping edits, so a finding joins `all` with its whole set
    // of edits or not at all, and the earlier finding wins. Left-out fixes are still offered one
    // by one. A kept insertion counts as one byte long: at 10 it covers 10 to 11 and so clashes
    // with a replacement of 10 to 14, which length 0 would miss.
    const bool clashes = std::any_of(all.begin(), all.end(), [&](const TextEdit* kept) {
      return std::any_of(edits.begin(), edits.end(), [&](const TextEdit* edit) {
        return Overlaps(kept->offset, kept->offset + std::max<std::size_t>(kept->length, 1), *edit);
      });
    });
    if (!clashes) {
      all.insert(all.end(), edits.begin(), edits.end());
    }
    if (wantQuickFix && here) {
      actions.push_back({{"title", "Fix [" + finding.code + "]: " + finding.fix},
                         {"kind", "quickfix"},
                         {"isPreferred", true},
                         {"edit", {{"changes", {{uri, TextEdits(*document, edits)}}}}}});
    }
  }
  // They were held back in `allows` because the client lists the actions in the order received.
  for (json& allow : allows) {  // after the fixes, which mend rather than hide
    actions.push_back(std::move(allow));
  }
  if (wantFixAll && !all.empty()) {
    // Findings come in the order zp5-check shows them, so their edits are put into the order of
    // the text.
    std::sort(all.begin(), all.end(),
              [](const TextEdit* a, const TextEdit* b) { return a->offset < b->offset; });
    actions.push_back({{"title", "Apply every certain fix of zp5-check"},
                       {"kind", "source.fixAll"},
                       {"edit", {{"changes", {{uri, TextEdits(*document, all)}}}}}});
  }
  return actions;
}

bool Server::Shown(const EditorFinding& finding) const {
  // With severity_ at warning the limit is 2: errors (1) and warnings (2) pass, notes (3) do not.
  // Diagnostics and code actions both ask here, so a hidden finding offers no fix either.
  return SeverityNumber(finding.severity) <= SeverityNumber(severity_) &&
         excluded_.count(finding.code) == 0;
}

// "; zp5-check: allow-next-line CODE" on a line of its own before the
// finding's line. A finding of line 1 may be about the whole file, and
// bytes on disk the editor hides may stand before line 1's comment mark:
// those are allowed for the whole file, "; zp5-check: allow CODE", as a
// line of its own after line 1.
json Server::AllowAction(const std::string& uri, const Document& document,
                         const EditorFinding& finding) {
  const std::string_view text = document.text;
  // The offset is kept within the text before the walk back to the byte after the previous LF, or
  // to 0 on the first line.
  std::size_t lineStart = std::min(finding.offset, text.size());
  while (lineStart > 0 && text[lineStart - 1] != '\n') {
    --lineStart;
  }
  const bool wholeFile = finding.onDisk || lineStart == 0;
  std::string inserted = std::string(wholeFile ? kAllowFile : kAllowNextLine) + finding.code;
  // The line break looked at is the first line's for a whole-file comment, otherwise that of the
  // finding's line. Without one, npos becomes the size of the text.
  const std::size_t lineBreak = std::min(text.find('\n', wholeFile ? 0 : lineStart), text.size());
  // The new line copies the line end it sees, so a CR LF file stays uniform. The test for
  // lineBreak > 0 keeps a text that begins with LF from being read before its start.
  const bool crlf = lineBreak < text.size() && lineBreak > 0 && text[lineBreak - 1] == '\r';
  // One line and no line break: the comment goes after it.
  const bool after = wholeFile && lineBreak == text.size();
  const std::size_t at = after ? text.size() : wholeFile ? lineBreak + 1 : lineStart;
  // After a last line without a break the comment has to bring the break with it, in front;
  // elsewhere the break goes behind, pushing the following line down.
  inserted = after ? "\n" + inserted : inserted + (crlf ? "\r\n" : "\n");
  const Position position = PositionsOf(text, {at}, encoding_)[0];
  return {{"title", (wholeFile ? "Allow [" + finding.code + "] in this file"
                               : "Allow [" + finding.code + "] on this line")},
          {"kind", "quickfix"},
          {"edit",
           {{"changes",
             {{uri, {{{"range", RangeJson(position, position)}, {"newText", inserted}}}}}}}}};
}

// The four keys, where the text before the cursor on its line is the start
// of one of them; nothing anywhere else.
json Server::Completion(const json& params) {
  std::string uri;
  Document* document = Find(params, uri);
  Position position;
  json items = json::array();
  if (document == nullptr || !GetPosition(params, "position", position)) {
    return items;
  }
  // Completion needs the text alone, so no check is run.
  LineHint hint = document->hint;
  const std::size_t cursor = OffsetOf(document->text, position, encoding_, &hint);
  const std::size_t lineStart = OffsetOf(document->text, {position.line, 0}, encoding_, &hint);
  // The bytes from the start of the line to the cursor. What follows the cursor does not matter.
  const std::string_view typed =
      std::string_view(document->text).substr(lineStart, cursor - lineStart);
  const Position start = {position.line, 0};
  for (const KeyHelp& help : kKeyHelp) {
    // An empty line offers all four keys, "C" just "CString=", "c" none, as case counts. A text
    // longer than the key differs from it, and a key typed in full has nothing left to complete.
    if (help.key.substr(0, typed.size()) != typed || typed.size() == help.key.size()) {
      continue;
    }
    // The edit replaces from the start of the line up to the cursor, so "max" becomes "maxZP5="
    // and not "maxmaxZP5=".
    items.push_back({{"label", help.key},
                     {"kind", kCompletionKeyword},
                     {"detail", help.detail},
                     {"textEdit", {{"range", RangeJson(start, position)}, {"newText", help.key}}}});
  }
  return items;
}

// Works in three steps: the lines are gathered by role, each symbol is entered in `pending` with
// indices into one list of offsets, and the offsets are converted in a single call before the JSON
// is built.
json Server::DocumentSymbols(const json& params) {
  std::string uri;
  Document* document = Find(params, uri);
  json symbols = json::array();
  if (document == nullptr) {
    return symbols;
  }
  Check(*document);
  const std::string_view text = document->text;
  // The output, the leader, the range and the trailer, each as the lines
  // it spans: a block's first and last line, and how many it holds.
  std::optional<DocumentLine> outFile;
  std::array<std::optional<DocumentLine>, 2> leader;
  std::array<std::optional<DocumentLine>, 2> trailer;
  std::array<uint64_t, 2> counts{};
  std::vector<DocumentLine> ranges;  // the "maxZP5=" lines read, the "minZP5=" line
  VisitLines(document->checked, text, [&](const DocumentLine& line) {
    switch (line.role) {
      case LineRole::kOutFile:
        outFile = line;
        break;
      case LineRole::kLeader:
      case LineRole::kTrailer: {
        const bool isLeader = line.role == LineRole::kLeader;
        auto& block = isLeader ? leader : trailer;
        // The first line of a block is kept and the last overwritten each time, so two lines are
        // stored however long the leader or trailer is.
        if (!block[0]) {
          block[0] = line;
        }
        block[1] = line;
        ++counts[isLeader ? 0 : 1];
        break;
      }
      case LineRole::kMax:
      case LineRole::kMin:
        ranges.push_back(line);
        break;
      default:
        break;
    }
  });
  std::vector<std::size_t> offsets;
  // Returns the index of the offset, not its position, which is not known until PositionsOf has
  // run.
  const auto place = [&](std::size_t offset) {
    offsets.push_back(offset);
    return offsets.size() - 1;
  };
  struct Pending {
    std::string name, detail;
    int kind;
    std::size_t from, to, selectFrom, selectTo;
    std::vector<std::size_t> children;  // indices into `pending`
    bool child = false;
  };
  std::vector<Pending> pending;
  const auto add = [&](std::string name, std::string detail, int kind, const DocumentLine& first,
                       const DocumentLine& last, std::size_t selectFrom, std::size_t selectTo) {
    pending.push_back({std::move(name),
                       std::move(detail),
                       kind,
                       place(first.start),
                       place(last.end),
                       place(selectFrom),
                       place(selectTo),
                       {},
                       false});
    // An index rather than a reference, since a later push_back may move the elements of
    // `pending`.
    return pending.size() - 1;
  };
  if (outFile) {
    // The name ends at a Ctrl-Z if there is one, otherwise at the end of the line, where ctrlZ
    // stands then. Lone CRs are removed as zp5 drops them, so the outline shows the name zp5
    // reads.
    std::string name(text.substr(outFile->keyEnd, outFile->ctrlZ - outFile->keyEnd));
    name.erase(std::remove(name.begin(), name.end(), '\r'), name.end());
    // The protocol does not allow a symbol without a name, so an empty one is put into words.
    add(name.empty() ? std::string("(an empty name)") : name, "the output file", kSymbolFile,
        *outFile, *outFile, outFile->keyEnd, outFile->ctrlZ);
  }
  const auto block = [&](const std::array<std::optional<DocumentLine>, 2>& ends, uint64_t count,
                         const char* name, const char* where) {
    if (ends[0]) {
      // The selection is the block's first line. It has to lie within the symbol's range, which
      // runs to the end of the last line.
      add(name, std::to_string(count) + (count == 1 ? " line copied " : " lines copied ") + where,
          kSymbolNamespace, *ends[0], *ends[1], ends[0]->start, ends[0]->end);
    }
  };
  block(leader, counts[0], "leader", "before the table");
  if (!ranges.empty()) {
    // This entry must come before its children: the loop that builds the JSON depends on a parent
    // having the lower index.
    const std::size_t range =
        add("range", TableInWords(document->checked), kSymbolArray, ranges.front(), ranges.back(),
            ranges.front().start, ranges.front().end);
    for (const DocumentLine& line : ranges) {
      const std::size_t child = add(line.role == LineRole::kMin ? "minZP5" : "maxZP5",
                                    ValueRead(document->checked, text, line), kSymbolConstant, line,
                                    line, line.start, line.numberEnd);
      pending[child].child = true;
      pending[range].children.push_back(child);
    }
  }
  block(trailer, counts[1], "trailer", "after the table");
  const std::vector<Position> positions = PositionsOf(text, offsets, encoding_);
  std::vector<json> made(pending.size());
  // Runs backwards so that children are finished before their parent takes them. With the output
  // at 0, the leader at 1, the range at 2 and its keys at 3 and 4, entry 2 finds made[3] and
  // made[4] ready to be moved.
  for (std::size_t i = pending.size(); i-- > 0;) {
    const Pending& p = pending[i];
    made[i] = {{"name", p.name},
               {"detail", p.detail},
               {"kind", p.kind},
               {"range", RangeJson(positions[p.from], positions[p.to])},
               {"selectionRange", RangeJson(positions[p.selectFrom], positions[p.selectTo])}};
    if (!p.children.empty()) {
      json children = json::array();
      for (const std::size_t c : p.children) {
        children.push_back(std::move(made[c]));
      }
      made[i]["children"] = std::move(children);
    }
  }
  for (std::size_t i = 0; i < pending.size(); ++i) {
    // A child's JSON has been moved into its parent, so its own slot is empty and must not be
    // listed.
    if (!pending[i].child) {
      symbols.push_back(std::move(made[i]));
    }
  }
  return symbols;
}

// Keys, values, numbers (the part read, and the rest as unused), skipped
// lines as comments, and everything past a Ctrl-Z as unused, each token
// within one of the editor's lines.
//
// A document's tokens are five numbers each, hundreds of thousands for a
// large one: the reply is written as text, with no JSON value a number. A
// document above kTokenedBytes gets none: its tokens would take about 15
// times its size while they are made (VS Code colours no file above 20 MB
// either).
void Server::SendTokens(const json& id, const json& params) {
  std::string uri;
  Document* document = Find(params, uri);
  if (document == nullptr) {
    Reply(id, nullptr);
    return;
  }
  // Tested before Check, so an oversized document costs nothing here. An empty list is still a
  // valid answer.
  if (document->text.size() > kTokenedBytes) {
    Reply(id, {{"data", json::array()}});
    return;
  }
  Check(*document);
  const std::string_view text = document->text;
  struct Token {
    std::size_t from, to;
    int type, modifiers;
  };
  std::vector<Token> tokens;
  // A token split at each lone CR, which ends a line in the editor.
  const auto add = [&](std::size_t from, std::size_t to, int type, int modifiers) {
    while (from < to) {
      // The search stops at `to`; otherwise each token without a CR would scan the rest of the
      // document. "ab\rcd" gives 0 to 2 and 3 to 5, and the test below drops the empty piece
      // between two CRs in a row.
      const std::size_t cr = std::min(text.substr(0, to).find('\r', from), to);
      if (cr > from) {
        tokens.push_back({from, cr, type, modifiers});
      }
      from = cr + 1;
    }
  };
  // Tokens must be added from left to right: the reply holds differences between neighbours in
  // unsigned numbers, and a step back would wrap around.
  VisitLines(document->checked, text, [&](const DocumentLine& line) {
    if (line.role == LineRole::kPastEnd) {
      add(line.start, line.end, kComment, kUnusedBit);
      return;
    }
    const bool unread = line.role == LineRole::kOutFileUnread ||
                        line.role == LineRole::kMaxUnread || line.role == LineRole::kMinUnread;
    const int modifiers = unread ? kUnusedBit : 0;
    switch (line.role) {
      case LineRole::kSkipped:
        add(line.start, line.ctrlZ, kComment, 0);
        break;
      case LineRole::kOutFile:
      case LineRole::kOutFileUnread:
      case LineRole::kLeader:
      case LineRole::kTrailer:
        add(line.start, line.keyEnd, kKeyword, modifiers);
        add(line.keyEnd, line.ctrlZ, kString, modifiers);
        break;
      default:  // the range's keys
        add(line.start, line.keyEnd, kKeyword, modifiers);
        add(line.keyEnd, line.numberEnd, kNumber, modifiers);
        // On "maxZP5=2,5" the key is 0 to 7, the number read 7 to 8, and ",5" from 8 to 10 goes
        // out as unused.
        add(line.numberEnd, line.ctrlZ, kNumber, kUnusedBit);
        break;
    }
    // Adds nothing on a line without a Ctrl-Z, where ctrlZ equals end.
    add(line.ctrlZ, line.end, kComment, kUnusedBit);
  });
  std::vector<std::size_t> offsets;
  offsets.reserve(2 * tokens.size());
  for (const Token& token : tokens) {
    offsets.push_back(token.from);
    offsets.push_back(token.to);
  }
  const std::vector<Position> positions = PositionsOf(text, offsets, encoding_);
  // Written by hand, so the reply does not pass through Send and has to carry the same framing
  // itself. The id is dumped as JSON because it may be a string that needs quotes and escapes.
  std::string body = R"({"id":)" + id.dump() + R"(,"jsonrpc":"2.0","result":{"data":[)";
  // A token such as "0,7,1,2,0," takes 10 bytes, so 12 each is a fair estimate; a longer body just
  // grows.
  body.reserve(body.size() + 12 * tokens.size() + 8);
  Position last;
  const auto number = [&body](uint64_t value) {
    body += std::to_string(value);
    body += ',';
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Position from = positions[2 * i];
    const Position to = positions[2 * i + 1];
    number(from.line - last.line);
    // The column is relative to the previous token on the same line and absolute on a new one.
    // "maxZP5=2,5" as the first line of a document becomes 0,0,7,0,0 then 0,7,1,2,0 then
    // 0,1,2,2,1.
    number(from.line == last.line ? from.character - last.character : from.character);
    // The length is in the agreed encoding's units, not in bytes. It is a difference of columns,
    // so both ends must be on one line, which the split at each CR ensures.
    number(to.character - from.character);
    number(static_cast<uint64_t>(tokens[i].type));
    number(static_cast<uint64_t>(tokens[i].modifiers));
    last = from;
  }
  // Without a token the last character is the opening bracket, which must stay.
  if (!tokens.empty()) {
    body.pop_back();  // the last comma
  }
  body += "]}}";
  output_("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// After each number zp5 reads, its value ("= 2" on "maxZP5=2,5"), and on
// the "minZP5=" line what the table will be.
json Server::InlayHints(const json& params) {
  std::string uri;
  Document* document = Find(params, uri);
  const json* range = ObjectMember(params, "range");
  Position start;
  Position end;
  json hints = json::array();
  if (document == nullptr || range == nullptr || !GetPosition(*range, "start", start) ||
      !GetPosition(*range, "end", end)) {
    return hints;
  }
  Check(*document);
  const std::string_view text = document->text;
  LineHint hint = document->hint;
  const std::size_t from = OffsetOf(text, start, encoding_, &hint);
  // Keeps the end from lying before the start when the client's range is reversed.
  const std::size_t to = std::max(from, OffsetOf(text, end, encoding_, &hint));
  std::vector<std::size_t> offsets;
  std::vector<std::string> labels;
  VisitLines(
      document->checked, text,
      [&](const DocumentLine& line) {
        std::string label;
        if (line.role == LineRole::kMax || line.role == LineRole::kMin) {
          label = "= " + ValueRead(document->checked, text, line);
          if (line.role == LineRole::kMin) {
            label += "; " + TableInWords(document->checked);
          }
        } else if (line.role == LineRole::kMaxUnread || line.role == LineRole::kMinUnread) {
          label = "(not read)";
        } else {
          return;
        }
        // The label stands at the end of the line, or in front of a Ctrl-Z. Offsets and labels are
        // pushed in pairs, so label i belongs to position i.
        offsets.push_back(line.ctrlZ);
        labels.push_back(std::move(label));
      },
      from, to);
  const std::vector<Position> positions = PositionsOf(text, offsets, encoding_);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    hints.push_back(
        {{"position", PositionJson(positions[i])}, {"label", labels[i]}, {"paddingLeft", true}});
  }
  return hints;
}

// A warning the editor shows its user.
void Server::Warn(const std::string& text) {
  // The protocol's number for a warning; 1 would be an error and 3 information.
  constexpr int kWarningType = 2;
  Send({{"jsonrpc", "2.0"},
        {"method", "window/showMessage"},
        {"params", {{"type", kWarningType}, {"message", text}}}});
}

// --exclude and --severity as settings: {"exclude": ["wrap"] or "wrap,bom",
// "severity": "warning"}, also under "zp5-check" or "zp5". A setting left
// out keeps its value; every open document is published again.
void Server::Configure(const json& settings) {
  // "zp5-check" is preferred to "zp5"; with neither, the settings object is read directly. That
  // lets the same code take the initialization options and the client's settings.
  const json* own = ObjectMember(settings, "zp5-check");
  own = own != nullptr ? own : ObjectMember(settings, "zp5");
  const json& options = own != nullptr ? *own : settings;
  if (!options.is_object()) {
    return;
  }
  bool changed = false;
  if (const json* exclude = Member(options, "exclude"); exclude != nullptr) {
    std::set<std::string> codes;
    // Splits at commas and drops empty parts: "wrap,,bom" gives "wrap" and "bom". Blanks are kept,
    // so the second part of "wrap, bom" is " bom". The entries of an array pass through here too,
    // so each may be a list itself.
    const auto take = [&](const std::string& list) {
      std::size_t at = 0;
      while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at) {
          codes.insert(list.substr(at, comma - at));
        }
        at = comma + 1;
      }
    };
    if (exclude->is_string()) {
      take(exclude->get<std::string>());
    } else if (exclude->is_array()) {
      for (const json& code : *exclude) {
        if (code.is_string()) {
          take(code.get<std::string>());
        }
      }
    }
    // An unknown code brings a warning but stays in the set, and the other codes still take
    // effect.
    for (const std::string& code : codes) {
      check::Code known{};
      if (!check::FindCode(code, known)) {
        Warn("zp5-check: '" + code + "' in the setting exclude is no code of zp5-check");
      }
    }
    // Compared before the move, which empties `codes`. The new list replaces the old one, so an
    // empty array shows the excluded findings again.
    changed = changed || codes != excluded_;
    excluded_ = std::move(codes);
  }
  std::string name;
  FindingSeverity severity = severity_;
  if (GetString(options, "severity", name)) {
    if (SeverityOfName(name, severity)) {
      changed = changed || severity != severity_;
      severity_ = severity;
    } else {
      Warn("zp5-check: the setting severity is error, warning or note, not '" + name + "'");
    }
  }
  if (!changed) {
    return;
  }
  // The settings decide what is shown, not what is found, so `current` is left alone: the
  // documents are published again from the results already there.
  for (const auto& [uri, document] : documents_) {
    changed_.insert(uri);
  }
  // PublishChanged sends a pulling client nothing, so it is asked to pull again, if it said it
  // can. Its response comes back through Handle and is dropped there.
  if (pull_ && refreshSupport_ && !documents_.empty()) {
    Send({{"jsonrpc", "2.0"},
          {"id", "zp5-check/refresh/" + std::to_string(++refreshes_)},
          {"method", "workspace/diagnostic/refresh"}});
  }
}

}  // namespace

// An empty result means that no file stands behind the document: Save then leaves the disk alone
// and Check uses a default name. Untitled documents with another scheme end up so, as does a file
// on another host.
std::string PathOfUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) {
    return {};
  }
  uri.remove_prefix(kScheme.size());
  if (uri.substr(0, 9) == "localhost") {
    uri.remove_prefix(9);
  }
  if (uri.empty() || uri[0] != '/') {
    return {};  // a file on another host
  }
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // A "%" counts as an escape only when two hex digits follow: "%41" gives 4 * 16 + 1 = 65, the
    // letter A. In "%4g" or at the end of the URI it is kept as it stands.
    const int high = uri[i] == '%' && i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(uri[i + 2]) : -1;
    if (low >= 0) {
      path += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      path += uri[i];
    }
  }
#ifdef _WIN32
  // Runs on the decoded path, so a drive written as "/c%3A/x" is recognized as well.
  if (path.size() >= 3 && path[0] == '/' && path[2] == ':') {
    path.erase(0, 1);  // "/C:/x"
  }
#endif
  // A path with a NUL byte, from "%00", counts as no file, since a C string would end at it and
  // name another one.
  return path.find('\0') == std::string::npos ? path : std::string();
}

// Handles one message at a time until "exit" or the end of the input, and returns the status for
// the process. A message that could not be read is answered with an error and does not end the
// loop.
int Serve(ByteSource& input, Workspace& workspace,
          const std::function<void(std::string_view)>& output, std::string_view version) {
  Server server(workspace, output, version);
  MessageReader reader(input);
  while (!server.exited()) {
    Message message;  // a big text it held is freed before the next is read
    const ReadOutcome outcome = reader.Next(message);
    if (outcome == ReadOutcome::kEnd) {
      break;
    }
    if (outcome == ReadOutcome::kMessage) {
      server.Handle(message);
    } else {
      server.Refused(outcome);
    }
    // Changes in a row are checked once, when the client pauses.
    if (!reader.MoreWaiting()) {
      server.PublishChanged();
    }
  }
  return server.ExitStatus();
}

}  // namespace zp5::lsp
