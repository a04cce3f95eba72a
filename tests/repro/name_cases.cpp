// Writes configurations for the test that the CMake package reads the output
// name as zp5 does (tests/consumer/out_name_agrees.cmake): the first of the
// reproducibility configurations, each as it is and in one of several
// variants that move the first "OutFile=" line about or change its name.
//
//   zp5_name_cases <folder>
//
// makes <folder>/<index>/zp5.ini and <folder>/cases.txt, one line per case:
// "<index> <kind>", where kind is "outside" for a name that leads out of the
// folder zp5 runs in or that a build could read as more than a name, or
// cannot carry (the test never runs zp5 on those), and "plain" for all others.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "repro/configurations.h"

namespace zp5 {
namespace {

constexpr int kCases = 400;

struct Name {
  std::string_view text;
  bool outside;
};

// Names zp5 takes, names under which it writes no file, and names that
// lead outside.
const Name kNames[] = {
    {"plain.c", false},
    {"with space.h", false},
    {"sub/./dot.c", false},
    {"./lead.c", false},
    {"deep//x.inc", false},
    {std::string_view("c\rr.c"), false},  // the CR is dropped
    {std::string_view("nul\0.c", 6), false},
    {"", false},
    {"folder/", false},
    {".", false},
    {"zp5.ini", false},
    {"./zp5.ini", false},
    {"quote\"s'.c", false},
    {"at@sign.c", false},
    {"[bracket]{brace}&amp.c", false},
    {"hash#.c", true},  // CMake takes no '#', '<' or '>' in an output's name
    {"<angle>.h", true},
    {"\xd1\x82.c", false},
    {"../up.c", true},
    {"a/../../up.c", true},
    {"/tmp/zp5-absolute.c", true},
    {".$<0:>./.$<0:>./genex.c", true},
    {"${CMAKE_SOURCE_DIR}/var.c", true},
    {"list;../sep.c", true},
    {"..\\back.c", true},
    {"C:drive.c", true},
};

// The text with every "OutFile=" at a line's start made another key.
std::string WithoutOutFileLines(std::string text) {
  if (text.rfind("OutFile=", 0) == 0) {
    text[0] = '#';
  }
  for (std::size_t at = text.find("\nOutFile="); at != std::string::npos;
       at = text.find("\nOutFile=", at + 1)) {
    text[at + 1] = '#';
  }
  return text;
}

std::string LineEnd(int index) { return index % 3 == 0 ? "\r\n" : "\n"; }

// Case `index` made from `base`: as it is, or one of the variants.
std::string MakeCase(int index, const std::string& base, bool& outside) {
  outside = false;
  const std::string end = LineEnd(index);
  switch (index % 8) {
    case 0:
    case 1:
      return base;
    case 2:  // a byte order mark: the first line starts with it, not with a key
      return "\xef\xbb\xbf" + base;
    case 3:  // a key past a line's 127th byte, then a long line before the real one
      return "CString=" + std::string(200, 'w') + "OutFile=past.c" + end + std::string(300, 'l') +
             end + base;
    case 4: {  // the name at the very end of the file, with no line break after it
      const Name& name = kNames[static_cast<std::size_t>(index / 8) % std::size(kNames)];
      outside = name.outside;
      return WithoutOutFileLines(base) + end + "OutFile=" + std::string(name.text);
    }
    case 5: {  // a Ctrl-Z inside or just after the name
      const std::string line = "OutFile=zed" + std::string(1, kCtrlZ) + ".c" + end;
      return index % 16 == 5 ? line + base : "OutFile=zed.c" + std::string(1, kCtrlZ) + base;
    }
    case 6: {  // a long name: 200 bytes, or one part of 300
      const std::string name =
          index % 16 == 6 ? std::string(196, 'n') + ".c" : "long/" + std::string(298, 'n') + ".c";
      return "OutFile=" + name + end + base;
    }
    default: {  // one of the names, first
      const Name& name = kNames[static_cast<std::size_t>(index / 8) % std::size(kNames)];
      outside = name.outside;
      return "OutFile=" + std::string(name.text) + end + base;
    }
  }
}

int Run(const std::filesystem::path& folder) {
  const std::vector<repro::Configuration> bases = repro::MakeConfigurations();
  std::filesystem::create_directories(folder);
  std::ofstream list(folder / "cases.txt", std::ios::binary);
  for (int i = 0; i < kCases; ++i) {
    bool outside = false;
    const std::string text = MakeCase(i, bases[static_cast<std::size_t>(i)].text, outside);
    char index[16];
    std::snprintf(index, sizeof index, "%04d", i);
    std::filesystem::create_directories(folder / index);
    std::ofstream config(folder / index / "zp5.ini", std::ios::binary);
    config << text;
    list << index << (outside ? " outside\n" : " plain\n");
    if (!config.flush()) {
      std::fprintf(stderr, "cannot write %s/%s/zp5.ini\n", folder.string().c_str(), index);
      return 1;
    }
  }
  return list.flush() ? 0 : 1;
}

}  // namespace
}  // namespace zp5

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zp5_name_cases <folder>\n");
    return 2;
  }
  return zp5::Run(argv[1]);
}
