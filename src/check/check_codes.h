// The findings of zp5-check: their codes, as tests and scripts match them,
// their severities and their one-line summaries.
#ifndef ZP5_CHECK_CHECK_CODES_H
#define ZP5_CHECK_CHECK_CODES_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace zp5::check {

/// An error or a warning makes zp5-check's status 1; a note does not.
enum class Severity : uint8_t { kError, kWarning, kNote };

// The one table of codes: X(enumerator, name, severity, summary), one row
// per code, errors first, then warnings, then notes. The enum, the count,
// the lookup by name and the manual page's test (which reads these rows)
// all come from it.
#define ZP5_CHECK_CODES(X)                                                                         \
  X(kNoOutfile, "no-outfile", kError, "no \"OutFile=\" line: zp5 writes nothing")                  \
  X(kEmptyOutfile, "empty-outfile", kError, "the output name is empty")                            \
  X(kOutfileIsConfig, "outfile-is-config", kError, "the output name opens the configuration")      \
  X(kNoMinzp5, "no-minzp5", kError, "no \"minZP5=\" line: the output holds only leader lines")     \
  X(kFpOverflow, "fp-overflow", kError, "a number beyond the 80-bit extended range")               \
  X(kFpDomain, "fp-domain", kError, "an infinite or NaN end, or an exact value reaching 2^63")     \
  X(kConfigNotWritable, "config-not-writable", kError, "zp5 cannot open the file to update it")    \
  X(kOutfileNotCreated, "outfile-not-created", kError,                                             \
    "the output cannot be created: no such folder, a folder, a long name, no permission")          \
  X(kUtf16, "utf16", kError, "the file is UTF-16 text, in which zp5 finds no key")                 \
  X(kBom, "bom", kWarning, "a UTF-8 byte order mark hides the first line's key")                   \
  X(kBomInside, "bom-inside", kWarning, "a UTF-8 byte order mark inside the file hides a key")     \
  X(kCrLineEnd, "cr-line-end", kWarning, "a CR alone, which zp5 drops, stands for a line break")   \
  X(kInvisibleChar, "invisible-char", kWarning,                                                    \
    "a character that shows as nothing or a blank hides a key or ends a number")                   \
  X(kLookalikeChar, "lookalike-char", kWarning,                                                    \
    "a character that looks like an ASCII one hides a key or ends a number")                       \
  X(kNearKey, "near-key", kWarning, "a skipped line plainly meant as a key")                       \
  X(kMaxzp5AfterMinzp5, "maxzp5-after-minzp5", kWarning,                                           \
    "a \"maxZP5=\" line after the first \"minZP5=\" line is skipped")                              \
  X(kNoMaxzp5, "no-maxzp5", kWarning,                                                              \
    "no \"maxZP5=\" line before \"minZP5=\": the upper end is 0")                                  \
  X(kNumberTrailing, "number-trailing", kWarning, "text after a number is not read")               \
  X(kNumberMissing, "number-missing", kWarning, "a number value holds no number: it reads as 0")   \
  X(kNumberClamped, "number-clamped", kWarning, "a magnitude beyond the double range is clamped")  \
  X(kWrap, "wrap", kWarning, "entries wrap modulo 256")                                            \
  X(kFlatRange, "flat-range", kWarning, "both ends are equal: every entry is the same")            \
  X(kOutfileSpace, "outfile-space", kWarning, "the output name begins or ends with white space")   \
  X(kOutfileQuoted, "outfile-quoted", kWarning, "quotes around the output name are part of it")    \
  X(kOutfileComment, "outfile-comment", kWarning, "a comment after the output name is part of it") \
  X(kOutfileWindowsPath, "outfile-windows-path", kWarning,                                         \
    "a backslash or a drive letter in the output name, on a system without them")                  \
  X(kOutfileConfigCase, "outfile-config-case", kWarning,                                           \
    "the output name is the configuration's but for letter case")                                  \
  X(kOutfilePunctuation, "outfile-punctuation", kWarning,                                          \
    "a ',', ';' or ':' ends the output name")                                                      \
  X(kOutfileLookalike, "outfile-lookalike", kWarning,                                              \
    "a character that looks like a dot or a slash in the output name")                             \
  X(kOutfileStrangeChar, "outfile-strange-char", kWarning,                                         \
    "a blank, a control byte or an invisible character inside the output name")                    \
  X(kCtrlZ, "ctrl-z", kWarning, "bytes after a Ctrl-Z are never read")                             \
  X(kUnknownCode, "unknown-code", kWarning, "an allow-comment names no code of zp5-check")         \
  X(kOutfileConflict, "outfile-conflict", kWarning,                                                \
    "a later \"OutFile=\" line names another file, which zp5 never writes")                        \
  X(kMaxzp5Conflict, "maxzp5-conflict", kWarning,                                                  \
    "a \"maxZP5=\" line replaced by a later one of another value")                                 \
  X(kMinzp5Conflict, "minzp5-conflict", kWarning,                                                  \
    "a later \"minZP5=\" line of another value is ignored")                                        \
  X(kCOpenerAfterTable, "c-opener-after-table", kWarning,                                          \
    "the line that opens the array stands after the first \"minZP5=\" line")                       \
  X(kCCloserBeforeTable, "c-closer-before-table", kWarning,                                        \
    "the line that closes the array stands before the first \"minZP5=\" line")                     \
  X(kCUnbalanced, "c-unbalanced", kWarning,                                                        \
    "a bracket of the C closes nothing, the wrong one, or is never closed")                        \
  X(kCArraySize, "c-array-size", kWarning, "the array's size is a number other than 256")          \
  X(kCNoBrace, "c-no-brace", kWarning, "the declaration before the table has no '{'")              \
  X(kCNoSemicolon, "c-no-semicolon", kWarning, "the array's initializer is closed without ';'")    \
  X(kCUnterminated, "c-unterminated", kWarning,                                                    \
    "a string, character literal or comment of the C is not closed")                               \
  X(kCTypographic, "c-typographic", kWarning, "a typographic quote or dash in the C code")         \
  X(kCContinuation, "c-continuation", kWarning,                                                    \
    "a backslash continues a C line onto one zp5 does not copy")                                   \
  X(kOutfileLater, "outfile-later", kNote, "a later \"OutFile=\" line is ignored")                 \
  X(kMaxzp5Replaced, "maxzp5-replaced", kNote, "a \"maxZP5=\" line replaced by a later one")       \
  X(kMinzp5Later, "minzp5-later", kNote, "a later \"minZP5=\" line is ignored")                    \
  X(kDigitsDropped, "digits-dropped", kNote, "digits past the 18th significant one are dropped")   \
  X(kNoFinalLineBreak, "no-final-line-break", kNote, "the output's last line has no line break")   \
  X(kLastEntryShort, "last-entry-short", kNote, "the last entry falls short of a whole maxZP5")    \
  X(kCNoTrailer, "c-no-trailer", kNote, "no line after the table closes the array")

// The enumerators take the values 0, 1, 2 and so on in the order of the rows, as none is given a
// value: kNoOutfile is 0, kUtf16, the last error, is 8, and kBom, the first warning, is 9. A row
// put in the middle therefore shifts the value of every code after it, so keep the number out of
// anything that outlives a build; the quoted name is the stable form. The underlying uint8_t has
// room for 256 rows, and one more would not compile.
enum class Code : uint8_t {
// Keeps the first field of a row and drops the other three, which must still be listed because
// each row passes four arguments. Since the severity is dropped unexpanded, the bare kError or
// kWarning of a row never has to name anything here. The comma belongs to the replacement text, as
// the rows themselves are separated by white space alone; the one it leaves after the last
// enumerator is allowed in an enum.
#define ZP5_CODE_ENUMERATOR(enumerator, name, severity, summary) enumerator,
  // The row macro is handed over by name, without parentheses, so it expands only once the table
  // has put a row's arguments behind it: the first row becomes "kNoOutfile,". It has to be defined
  // before this line and is dropped right after, so that the header leaves no helper macro behind
  // in the files that include it. The table stays defined, and a file that includes this header
  // can expand it again with a row macro of its own.
  ZP5_CHECK_CODES(ZP5_CODE_ENUMERATOR)
#undef ZP5_CODE_ENUMERATOR
};

// The same walk over the rows, this time giving values for a braced list. The "Code::" is needed
// because the enumerators of a scoped enum are not visible by their bare names here, and for the
// same reason this must stand below the enum. A braced list allows the comma after its last
// element too.
#define ZP5_CODE_ONE(enumerator, name, severity, summary) Code::enumerator,
// Counts the rows at compile time by building a list with one element per row and asking for its
// size, so a new row is counted without an edit here. With the 51 rows above it is 51, and the
// last code, kCNoTrailer, has the value 50: a number stands for a code only while it is below this
// count. Counting this way needs no extra "last" enumerator in Code, which a switch over the codes
// would have to handle though it is no finding. Being inline, the constant is one object however
// many files include the header.
inline constexpr std::size_t kCodeCount =
    std::initializer_list<Code>{ZP5_CHECK_CODES(ZP5_CODE_ONE)}.size();
#undef ZP5_CODE_ONE

/// "no-outfile", "near-key", ...
std::string_view GetCodeName(Code code);
// The severity belongs to the code, not to the single finding, so changing it in a row changes the
// exit status for every configuration with that finding. As kLastEntryShort is a note, a run that
// zp5 completes and that has no other finding stays at status 0; made a warning, the same file
// would give 1.
Severity GetSeverity(Code code);
/// What the code is about, in one line: "entries wrap modulo 256".
std::string_view GetCodeSummary(Code code);
/// "error", "warning", "note".
std::string_view GetSeverityName(Severity severity);
/// The code of `name`; false when there is none of that name.
bool FindCode(std::string_view name, Code& code);

}  // namespace zp5::check

#endif  // ZP5_CHECK_CHECK_CODES_H
