// zp5-check --build-table: the build step of one table, for the CMake
// package and the Make and Meson recipes, in one process: the check, zp5 on
// a writable copy in a scratch folder, the output replaced only when its
// bytes change, the strict rule and the committed copy's comparison.
#ifndef ZP5_CHECK_CLI_BUILD_TABLE_H
#define ZP5_CHECK_CLI_BUILD_TABLE_H

#include <string>

namespace zp5::check {

struct TableBuild {
  std::string config;   ///< the configuration, as the build names it
  std::string zp5;      ///< --zp5=: the program to run
  std::string work;     ///< --work=: the folder the table is written into
  std::string output;   ///< --output=: its name there, the "OutFile=" value the build expects
  std::string scratch;  ///< --scratch=: where zp5 runs; empty: WORK/.zp5-run
  std::string stamp;    ///< --stamp=: touched after a good run; empty: none
  bool strict = false;  ///< --strict: an error or a warning fails the table
  std::string against;  ///< --check-against=: a committed copy that must be current
  std::string update;   ///< --update-command=: what brings that copy up to date, for the message
  std::string renamed;  ///< --renamed-stamp=: touched when "OutFile=" names another output
};

/// Builds the table; the findings and every failure's reason go to
/// standard error. Returns 0 when the table is built, 1 when it fails
/// (findings of a strict table, zp5's failure, a name other than OUTPUT, a
/// stale committed copy), 2 when a file cannot be read or written.
int BuildTable(const TableBuild& build);

}  // namespace zp5::check

#endif  // ZP5_CHECK_CLI_BUILD_TABLE_H
