// Which skipped lines zp5-check wants told one by one. zp5 passes the
// lines it skips in bulk; so does zp5-check's run, for every line this test
// lets pass, counting it and nothing more. A finding on a skipped line can
// only come from a line the test wants: every check of a skipped line must
// be reachable through it, and in doubt it wants the line.
#ifndef ZP5_CHECK_SKIPPED_LINE_TEST_H
#define ZP5_CHECK_SKIPPED_LINE_TEST_H

#include <string_view>

namespace zp5::check {

/// True when `line`, a complete line as it stands in the file (its LF last,
/// a CR before it if there is one), may show something to the checks of
/// line_checker.cpp: a key, or the start of one after blanks or a quote; a
/// byte beyond ASCII among its first bytes; an allow-comment; a near key.
/// "; a comment\n" and "Colour=blue\n" -> false; " minZP5=1\n",
/// "maxZP5: 1\n", "; zp5-check: allow wrap\n", "MaxZP5=1\n" -> true.
bool WantsSkippedLine(std::string_view line);

}  // namespace zp5::check

#endif  // ZP5_CHECK_SKIPPED_LINE_TEST_H
