# run_case.cmake: runs zp5 on one end-to-end case folder and checks what it did,
# byte for byte.  Used by tests/e2e/CMakeLists.txt, one CTest test per case:
#
#   cmake -DEXE=<zp5> [-DEMU=<emulator;args>] -DCASE=<case folder> -DWORK=<scratch dir>
#         [-DCRLF=ON] -P run_case.cmake
#
# EMU    optional command (a ;-list) that runs EXE, e.g. "qemu-aarch64;-L;/usr/aarch64-linux-gnu"
#        or "wine".
# CRLF   ON when the target writes CR LF line ends (Windows): every LF of the
#        expected output file stands for CR LF, and standard error is compared
#        with CR LF read as LF on both sides.
#
# A case folder holds:
#   zp5.ini      the configuration, copied byte for byte into WORK (absent: none)
#   status       expected exit status, a decimal number
#   stdout       expected standard output bytes (absent: empty)
#   stderr       expected standard error bytes (absent: empty)
#   out          expected bytes of the output file (absent: no file may be written)
#   outname      the output file's name, relative to WORK (needed with `out`)
#   setup.cmake  optional CMake code included after zp5.ini is laid out, to
#                build the rest of the folder.  ${WORK} is the folder and ${CASE}
#                the case folder; plain file() commands are the format, e.g.
#                  file(MAKE_DIRECTORY "${WORK}/sub")
#                  file(WRITE "${WORK}/old.c" "old text\n")
#                  file(CREATE_LINK zp5.ini "${WORK}/link" SYMBOLIC)
#                  file(CREATE_LINK "${WORK}/zp5.ini" "${WORK}/hard.ini")
#                  file(REMOVE "${WORK}/zp5.ini")
#                and e2e_skip("why") or e2e_skip_if_read_only_ignored() to
#                skip the case where it cannot show anything (prints "E2E-SKIP:").
#   platforms    optional: the targets the case runs on, any of
#                "posix", "linux", "windows" (read by CMakeLists.txt)
#   README       one line saying what the case shows
#   check-codes  the codes zp5-check finds in the case, one a line (absent: none);
#   check-skip   or why zp5-check cannot foresee the run (check_case.cmake)
#
# The program runs in WORK with no arguments, standard input from the null
# device, LC_ALL=C.UTF-8 and a 20 s limit.  Afterwards WORK must hold exactly
# what it held before the run, every entry unchanged, plus the output file.

cmake_minimum_required(VERSION 3.25)

string(REGEX REPLACE "[/\\]+$" "" CASE "${CASE}")
string(REGEX REPLACE "[/\\]+$" "" WORK "${WORK}")
foreach(var EXE CASE WORK)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "run_case.cmake: -D${var}=... is required")
  endif()
endforeach()
if(NOT IS_DIRECTORY "${CASE}")
  message(FATAL_ERROR "run_case.cmake: case folder '${CASE}' does not exist")
endif()
if(NOT EXISTS "${CASE}/status")
  message(FATAL_ERROR "run_case.cmake: case '${CASE}' has no 'status' file")
endif()

set(kTimeoutSeconds 20)
set(kMaxCompareBytes 16777216)  # larger actual files are reported by size only
set(kHintBytes 48)              # bytes shown on each side of a difference

# ---------------------------------------------------------------------------
# Bytes as text: a file is handled as hex pairs, each followed by a space
# ("61 0a "), so that byte boundaries stay visible to string operations.
# ---------------------------------------------------------------------------

function(e2e_read_pairs path out_var)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1 " hex "${hex}")
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

function(e2e_lf_to_crlf pairs_var)
  string(REPLACE "0d 0a " "0a " p "${${pairs_var}}")
  string(REPLACE "0a " "0d 0a " p "${p}")
  set(${pairs_var} "${p}" PARENT_SCOPE)
endfunction()

function(e2e_crlf_to_lf pairs_var)
  string(REPLACE "0d 0a " "0a " p "${${pairs_var}}")
  set(${pairs_var} "${p}" PARENT_SCOPE)
endfunction()

# Printable form of some hex pairs: \n \r \t \\ and \xNN for the rest.
function(e2e_show pairs out_var)
  string(REGEX MATCHALL "[0-9a-f][0-9a-f]" bytes "${pairs}")
  set(text "")
  foreach(b IN LISTS bytes)
    math(EXPR code "0x${b}")
    if(b STREQUAL "0a")
      string(APPEND text "\\n")
    elseif(b STREQUAL "0d")
      string(APPEND text "\\r")
    elseif(b STREQUAL "09")
      string(APPEND text "\\t")
    elseif(b STREQUAL "5c")
      string(APPEND text "\\\\")
    elseif(code GREATER_EQUAL 32 AND code LESS 127)
      string(ASCII ${code} ch)
      string(APPEND text "${ch}")
    else()
      string(APPEND text "\\x${b}")
    endif()
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Compares two pair strings; on a difference sets out_var to a description of
# the first differing byte (offset, line, and the text around it on each side).
function(e2e_compare_pairs expected actual out_var)
  set(${out_var} "" PARENT_SCOPE)
  if(expected STREQUAL actual)
    return()
  endif()
  string(LENGTH "${expected}" elen)
  string(LENGTH "${actual}" alen)
  math(EXPR ebytes "${elen} / 3")
  math(EXPR abytes "${alen} / 3")
  # Binary search for the length of the common prefix, in bytes.
  set(lo 0)
  if(ebytes LESS abytes)
    set(hi ${ebytes})
  else()
    set(hi ${abytes})
  endif()
  while(lo LESS hi)
    math(EXPR mid "(${lo} + ${hi} + 1) / 2")
    math(EXPR chars "${mid} * 3")
    string(SUBSTRING "${expected}" 0 ${chars} ep)
    string(SUBSTRING "${actual}" 0 ${chars} ap)
    if(ep STREQUAL ap)
      set(lo ${mid})
    else()
      math(EXPR hi "${mid} - 1")
    endif()
  endwhile()
  math(EXPR prefix_chars "${lo} * 3")
  string(SUBSTRING "${expected}" 0 ${prefix_chars} prefix)
  string(REGEX MATCHALL "0a " breaks "${prefix}")
  list(LENGTH breaks line)
  math(EXPR line "${line} + 1")
  # Show from the start of the differing line (at most kHintBytes back).
  string(FIND "${prefix}" "0a " last_break REVERSE)
  if(last_break EQUAL -1)
    set(from 0)
  else()
    math(EXPR from "${last_break} + 3")
  endif()
  math(EXPR earliest "${prefix_chars} - ${kHintBytes} * 3")
  if(from LESS earliest)
    set(from ${earliest})
  endif()
  math(EXPR span "(${prefix_chars} - ${from}) + ${kHintBytes} * 3")
  string(SUBSTRING "${expected}" ${from} ${span} ewin)
  string(SUBSTRING "${actual}" ${from} ${span} awin)
  e2e_show("${ewin}" etext)
  e2e_show("${awin}" atext)
  if(lo EQUAL abytes)
    set(what "actual ends early")
  elseif(lo EQUAL ebytes)
    set(what "actual goes on past the expected end")
  else()
    set(what "bytes differ")
  endif()
  string(CONCAT text
    "${ebytes} bytes expected, ${abytes} got; first difference at byte ${lo} (line ${line}): ${what}\n"
    "      expected: \"${etext}\"\n"
    "      got:      \"${atext}\"")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# ---------------------------------------------------------------------------
# Folder snapshots: every entry under a folder, with its kind and content
# (file: SHA-256, symbolic link: its target, directory).  Links are not followed.
# The list of relative paths goes to <prefix>, each entry's description to
# <prefix>_<MD5 of its path> (paths may hold characters a name may not).
# ---------------------------------------------------------------------------

function(e2e_snapshot dir prefix)
  cmake_policy(SET CMP0009 NEW)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  list(SORT entries)
  foreach(rel IN LISTS entries)
    set(full "${dir}/${rel}")
    if(IS_SYMLINK "${full}")
      file(READ_SYMLINK "${full}" target)
      set(desc "symbolic link to '${target}'")
    elseif(IS_DIRECTORY "${full}")
      set(desc "directory")
    else()
      file(SIZE "${full}" size)
      file(SHA256 "${full}" hash)
      set(desc "file of ${size} bytes, sha256 ${hash}")
    endif()
    string(MD5 key "${rel}")
    set(${prefix}_${key} "${desc}" PARENT_SCOPE)
  endforeach()
  set(${prefix} "${entries}" PARENT_SCOPE)
endfunction()

# ---------------------------------------------------------------------------
# Lay out the case
# ---------------------------------------------------------------------------

get_filename_component(case_name "${CASE}" NAME)
set(stdout_file "${WORK}.stdout")
set(stderr_file "${WORK}.stderr")
file(REMOVE_RECURSE "${WORK}" "${stdout_file}" "${stderr_file}" "${WORK}.probe")
include("${CMAKE_CURRENT_LIST_DIR}/lay_out_case.cmake")
if(NOT e2e_skip_reason STREQUAL "")
  message("E2E-SKIP: ${case_name}: ${e2e_skip_reason}")
  return()
endif()

e2e_snapshot("${WORK}" before)

# ---------------------------------------------------------------------------
# Run.  The locale is set in this process's environment, which the program
# inherits, rather than through `cmake -E env`: a wrapper process would turn a
# crash or a missing executable into a plain exit status 1.
# ---------------------------------------------------------------------------

foreach(var LANG LANGUAGE LC_CTYPE LC_MESSAGES LC_NUMERIC)
  unset(ENV{${var}})
endforeach()
set(ENV{LC_ALL} "C.UTF-8")
if(CMAKE_HOST_WIN32)
  set(null_device "NUL")
else()
  set(null_device "/dev/null")
endif()

execute_process(
  COMMAND ${EMU} "${EXE}"
  WORKING_DIRECTORY "${WORK}"
  INPUT_FILE "${null_device}"
  OUTPUT_FILE "${stdout_file}"
  ERROR_FILE "${stderr_file}"
  RESULT_VARIABLE rc
  TIMEOUT ${kTimeoutSeconds})

# ---------------------------------------------------------------------------
# Check
# ---------------------------------------------------------------------------

set(failures "")
function(e2e_fail text)
  set(failures "${failures}  - ${text}\n" PARENT_SCOPE)
endfunction()

# Reads an actual file into pairs, or explains why it is not compared.
function(e2e_read_actual path out_var problem_var)
  set(${problem_var} "" PARENT_SCOPE)
  file(SIZE "${path}" size)
  if(size GREATER kMaxCompareBytes)
    set(${problem_var} "${size} bytes, too large to compare" PARENT_SCOPE)
    set(${out_var} "" PARENT_SCOPE)
  else()
    e2e_read_pairs("${path}" pairs)
    set(${out_var} "${pairs}" PARENT_SCOPE)
  endif()
endfunction()

# 1. Exit status.
file(READ "${CASE}/status" want_status)
string(STRIP "${want_status}" want_status)
if(NOT rc MATCHES "^[0-9]+$")
  e2e_fail("exit status: expected ${want_status}, the run ended with '${rc}'")
elseif(NOT rc EQUAL want_status)
  e2e_fail("exit status: expected ${want_status}, got ${rc}")
endif()

# 2. Standard output and standard error.
foreach(stream stdout stderr)
  if(EXISTS "${CASE}/${stream}")
    e2e_read_pairs("${CASE}/${stream}" want)
  else()
    set(want "")
  endif()
  e2e_read_actual("${${stream}_file}" got problem)
  if(problem)
    e2e_fail("${stream}: ${problem}")
    continue()
  endif()
  if(stream STREQUAL "stderr" AND CRLF)
    e2e_crlf_to_lf(want)
    e2e_crlf_to_lf(got)
  endif()
  e2e_compare_pairs("${want}" "${got}" diff)
  if(diff)
    e2e_fail("${stream} differs: ${diff}")
  endif()
endforeach()

# 3. The output file.
e2e_snapshot("${WORK}" after)
set(out_rel "")
if(EXISTS "${CASE}/out")
  if(NOT EXISTS "${CASE}/outname")
    message(FATAL_ERROR "case '${case_name}' has 'out' but no 'outname'")
  endif()
  file(READ "${CASE}/outname" out_rel)
  string(REGEX REPLACE "\r?\n$" "" out_rel "${out_rel}")
  cmake_path(NORMAL_PATH out_rel)
  set(out_path "${WORK}/${out_rel}")
  if(IS_SYMLINK "${out_path}" OR IS_DIRECTORY "${out_path}" OR NOT EXISTS "${out_path}")
    string(MD5 key "${out_rel}")
    set(now "${after_${key}}")
    if(now STREQUAL "")
      set(now "missing")
    endif()
    e2e_fail("output file '${out_rel}' was not written (${now})")
  else()
    e2e_read_pairs("${CASE}/out" want)
    if(CRLF)
      e2e_lf_to_crlf(want)
    endif()
    e2e_read_actual("${out_path}" got problem)
    if(problem)
      e2e_fail("output file '${out_rel}': ${problem}")
    else()
      e2e_compare_pairs("${want}" "${got}" diff)
      if(diff)
        e2e_fail("output file '${out_rel}' differs: ${diff}")
      endif()
    endif()
  endif()
endif()

# 4. Nothing else in the folder changed, appeared or disappeared.
set(all_entries ${before} ${after})
list(REMOVE_DUPLICATES all_entries)
list(SORT all_entries)
foreach(rel IN LISTS all_entries)
  if(NOT out_rel STREQUAL "" AND rel STREQUAL out_rel)
    continue()
  endif()
  string(MD5 key "${rel}")
  set(was "${before_${key}}")
  set(now "${after_${key}}")
  if(was STREQUAL now)
    continue()
  elseif(was STREQUAL "")
    e2e_fail("unexpected ${now} '${rel}' appeared")
  elseif(now STREQUAL "")
    e2e_fail("'${rel}' (${was}) disappeared")
  else()
    e2e_fail("'${rel}' changed: was ${was}, now ${now}")
  endif()
endforeach()

if(NOT failures STREQUAL "")
  set(about "")
  if(EXISTS "${CASE}/README")
    file(READ "${CASE}/README" about LIMIT 400)
    string(STRIP "${about}" about)
    set(about " (${about})")
  endif()
  message(FATAL_ERROR
    "e2e case '${case_name}' failed${about}\n"
    "${failures}"
    "  program: ${EMU} ${EXE}\n"
    "  folder left for inspection: ${WORK}")
endif()
message(STATUS "e2e case '${case_name}' passed")
