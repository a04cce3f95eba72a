// Fuzz target for the language server (zp5-check --lsp): the input is a
// stream of messages, served on memory. The first byte chooses the form:
// bit 0 clear, the rest is split at NUL bytes and each piece framed with its
// right Content-Length; bit 0 set, the rest goes in as it stands. Bit 1 set
// leaves out the "initialize" put in front; the bits above it set the size
// of the reads (1 to 64 bytes). What must hold, besides no crash, no hang
// and no leak:
//  - the exit status is 0 or 1;
//  - every byte written is a frame: "Content-Length: N", a blank line, and
//    N bytes of JSON with "jsonrpc": "2.0" (the library reads it back; the
//    writer is the library's too, so this checks the framing and that no
//    message was cut);
//  - a reply answers a request that came in: its id is one the input holds;
//  - semantic tokens come five numbers each.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "invariant.h"
#include "lsp/server.h"
#include "lsp_memory.h"

namespace {

using nlohmann::json;
using zp5::fuzz::Expect;

constexpr std::string_view kInitialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})";

void CheckOutput(std::string_view output, std::string_view input) {
  constexpr std::string_view kHeader = "Content-Length: ";
  while (!output.empty()) {
    Expect(output.substr(0, kHeader.size()) == kHeader, "a frame starts with its Content-Length");
    const std::size_t blank = output.find("\r\n\r\n");
    Expect(blank != std::string_view::npos, "a header ends with a blank line");
    const std::string digits(output.substr(kHeader.size(), blank - kHeader.size()));
    Expect(!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos,
           "the length is decimal digits");
    const std::size_t length = std::stoul(digits);
    Expect(output.size() - blank - 4 >= length, "the body is as long as the header says");
    const json message = json::parse(output.substr(blank + 4, length), nullptr, false);
    Expect(!message.is_discarded() && message.is_object(), "the body is a JSON object");
    Expect(message.value("jsonrpc", "") == "2.0", "every message says jsonrpc 2.0");
    if (message.contains("id") && !message["id"].is_null()) {
      Expect(message["id"].is_number_integer() || message["id"].is_string(),
             "a reply's id is a number or a string");
      const std::string id = message["id"].dump();
      Expect(input.find(id) != std::string_view::npos || id == "0" ||
                 message["id"].is_string(),  // a string id may come escaped
             "a reply's id was in the input");
    }
    if (const auto result = message.find("result");
        result != message.end() && result->is_object() && result->contains("data")) {
      Expect((*result)["data"].is_array() && (*result)["data"].size() % 5 == 0,
             "semantic tokens come five numbers each");
    }
    output.remove_prefix(blank + 4 + length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const auto mode = static_cast<unsigned>(data[0]);
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string input = (mode & 2U) != 0 ? std::string() : zp5test::Frame(kInitialize);
  if ((mode & 1U) != 0) {
    input += rest;
  } else {
    for (std::size_t start = 0; start <= rest.size();) {
      std::size_t end = rest.find('\0', start);
      end = end == std::string_view::npos ? rest.size() : end;
      input += zp5test::Frame(rest.substr(start, end - start));
      start = end + 1;
    }
  }
  zp5test::MemorySource source(input, 1 + (mode >> 2U));
  zp5test::MemoryWorkspace workspace;
  workspace.disk["/w/zp5.ini"] = "\xef\xbb\xbfOutFile=t.c\nmaxZP5=100\nminZP5=0\n\x1a";
  std::string output;
  const std::function<void(std::string_view)> write = [&](std::string_view text) {
    output += text;
  };
  const int status = zp5::lsp::Serve(source, workspace, write, "fuzz");
  Expect(status == 0 || status == 1, "the exit status is 0 or 1");
  CheckOutput(output, input);
  return 0;
}
