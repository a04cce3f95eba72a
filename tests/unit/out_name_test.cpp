// The output names the build tools get: which lead outside the table's
// folder (the build step removes and replaces only names that stay inside),
// and the refusals that hold whatever folders exist. Whether zp5 writes a
// file under each name is held to zp5 itself by consumer.out-name-agrees.
#include "check/out_name.h"

#include <gtest/gtest.h>

#include <string>

#include "check/check.h"
#include "check/check_input.h"

namespace zp5::check {
namespace {

TEST(LeadsOutside, NamesThatLeaveTheFolder) {
  for (const char* name : {"/etc/passwd", "../x.c", "a/../../x.c", "a/..", "..", "C:x.c", "c:/x.c",
                           "a\\b.c", "..\\x.c"}) {
    EXPECT_NE(LeadsOutside(name), "") << name;
  }
}

TEST(LeadsOutside, NamesThatStayInside) {
  for (const char* name :
       {"x.c", "gen/x.c", "./x.c", "a..b.c", "..x.c", "x..", ".hidden.c", "sub//x.c", "1:x.c"}) {
    EXPECT_EQ(LeadsOutside(name), "") << name;
  }
}

OutName OutNameOf(const std::string& ini) {
  BytesInput input("zp5.ini", ini);
  return GetOutName(CheckConfiguration(input));
}

TEST(GetOutName, TheNameAndItsLine) {
  const OutName out = OutNameOf("; a table\r\nOutFile= a b.c\r\nOutFile=second.c\nminZP5=0\n");
  EXPECT_EQ(out.name, " a b.c");
  EXPECT_EQ(out.line, 2U);
  EXPECT_EQ(out.refused, "");
}

TEST(GetOutName, RefusedWhateverFoldersExist) {
  struct Case {
    std::string ini;
    const char* says;
  };
  const Case cases[] = {
      {"minZP5=0\n", "has no \"OutFile=\" line"},
      {"OutFile=\nminZP5=0\n", "is empty"},
      {"OutFile=gen/\nminZP5=0\n", "a folder"},
      {"OutFile=gen/..\nminZP5=0\n", "a folder"},
      {"OutFile=.//zp5.ini\nminZP5=0\n", "the configuration itself"},
      {"OutFile=zp5.ini/x.c\nminZP5=0\n", "inside zp5.ini"},
      {"OutFile=" + std::string(256, 'a') + "\nminZP5=0\n", "a part of more than 255 bytes"},
      {std::string("OutFile=a\0b\nminZP5=0\n", 21), "a NUL byte"},
  };
  for (const Case& c : cases) {
    const OutName out = OutNameOf(c.ini);
    EXPECT_NE(out.refused.find(c.says), std::string::npos) << c.ini << ": " << out.refused;
  }
  EXPECT_EQ(DescribeRefusedOutName("t/zp5.ini", OutNameOf("OutFile=\n")),
            "t/zp5.ini:1: the \"OutFile=\" line is empty, so zp5 would write no file.");
}

}  // namespace
}  // namespace zp5::check
