// The configuration file and its three scans: the output file name, the
// leader lines with the range and the header comment, the trailer lines.
//
// zp5.ini is a text file of lines, each recognised by the key at its very
// start (case-sensitive, no white space before it); every other line is
// skipped. The value of a line is the rest of it after the key, line break
// included.
//   OutFile=table.c      the output file's name
//   CString=text         a line copied into the output as it stands
//   maxZP5=100           the upper end of the range
//   minZP5=0             the lower end; ends the leader lines
#ifndef ZP5_CONFIG_SCANS_H
#define ZP5_CONFIG_SCANS_H

#include <cstdint>
#include <string_view>

#include "compiler.h"
#include "host.h"
#include "run_events.h"

namespace zp5 {

inline constexpr std::string_view kOutFileKey = "OutFile=";
inline constexpr std::string_view kCStringKey = "CString=";
inline constexpr std::string_view kMaxKey = "maxZP5=";
inline constexpr std::string_view kMinKey = "minZP5=";

/// The one test of a key: byte for byte, case-sensitive, at the very start
/// of the line (zp5-check asks it too). Inlined into the bulk copy's loop,
/// which runs it on every line.
ZP5_ALWAYS_INLINE bool StartsWithKey(std::string_view line, std::string_view key) {
  return line.substr(0, key.size()) == key;
}

/// The lines of the header comment ("/*\tmaxZP5=...\n\tminZP5=... */\n"),
/// between the leader lines and the rows.
inline constexpr int kHeaderCommentLines = 2;

/// The one classifier of lines: the key `start` (a line's first part)
/// begins with, kSkipped for none.
LineKind GetLineKind(std::string_view start);

/// First scan. Opens zp5.ini, stores the value of its first "OutFile=" line,
/// without a trailing line break, in OutFileName, and closes the file.
/// Returns 1 when a name was stored (it may be empty), 0 when the file could
/// not be opened (IniFile.openFailed; the driver prints the message), when a
/// read failed (IniFile.readFailed) or when it holds no "OutFile=" line.
uint8_t GetOutFileName();

/// Second scan. Opens zp5.ini again and copies every "CString=" value into
/// fo, reads "maxZP5=" values (the last one counts) and at the first
/// "minZP5=" line reads minZP5, writes the header comment
/// ("/*\tmaxZP5=<max>\n\tminZP5=<min> */\n", both numbers in the 10-digit
/// general format) and stops, leaving IniFile open just behind that line.
/// Returns 1 then. Returns 0 when the file cannot be opened
/// (IniFile.openFailed; the driver prints the message once the output is
/// closed), when a read fails (IniFile.readFailed), when the file ends first
/// (IniFile is left open for the caller to close), or when a number stops
/// the run with FpuStatus set to kOverflow.
uint8_t PutOutLeaderStrings();

/// Third scan. Copies the "CString=" values of the rest of IniFile into fo,
/// skipping every other line, and closes IniFile.
void PutOutLastStrings();

/// For the listener alone, once the run has stopped: where the leader and
/// trailer scans did not read the whole file, reads it again and tells the
/// lines they did not tell, as they would have told them (afterStop), and
/// the end of the data. Writes nothing, changes no value of the run. Does
/// nothing without a listener, after a failed read or when the file cannot
/// be opened.
void TellRestOfConfig();

}  // namespace zp5

#endif  // ZP5_CONFIG_SCANS_H
