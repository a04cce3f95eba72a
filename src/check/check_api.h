// zp5-check in memory: one configuration's bytes in, every text the
// command line would print out. No file system and no platform call on the
// way, so that it runs wherever the core runs (WebAssembly included).
#ifndef ZP5_CHECK_CHECK_API_H
#define ZP5_CHECK_CHECK_API_H

#include <string>
#include <string_view>

namespace zp5::check {

struct CheckReport {
  int status = 0;       ///< zp5-check's exit status: 0 clean, 1 an error or a warning
  std::string gcc;      ///< what "zp5-check FILE" prints
  std::string json;     ///< what "zp5-check --format=json FILE" prints
  std::string explain;  ///< the line "--explain" adds: the prediction in words
  std::string svg;      ///< what "--svg=FILE" writes into FILE
};

/// Checks the configuration `bytes` as the file `fileName` (the name the
/// texts show). Its output may be created, except under the name
/// "zp5.ini" or `fileName`'s own, and, with `emptyFolder`, where a folder
/// holding zp5.ini alone refuses it; zp5 can open it for updating.
CheckReport CheckConfigurationBytes(std::string_view fileName, std::string_view bytes,
                                    bool emptyFolder = false);

}  // namespace zp5::check

#endif  // ZP5_CHECK_CHECK_API_H
