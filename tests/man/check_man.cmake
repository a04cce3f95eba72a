# check_man.cmake: checks the manual pages man/zp5.1 and man/zp5-check.1.
#
#   cmake -DPAGE=<name.1> -DMODE=lint -DVERSION=<x.y.z> -P check_man.cmake
#     the title line must name the page's program (its file name) and zp5
#     VERSION, man-db (groff with all warnings)
#     must print no warning while formatting the page, and mandoc's linter
#     must report no warning or error.
#   cmake -DPAGE=<zp5-check.1> -DMODE=codes -DCODES=<check_codes.h> -P check_man.cmake
#     checks that the FINDINGS section lists every code of zp5-check's table
#     of codes under its severity (Errors, Warnings, Notes), and no other.
#   cmake -DPAGE=<zp5-check.1> -DMODE=formats -DEXE=<zp5-check> -P check_man.cmake
#     checks the page's output formats against zp5-check's table of them, as
#     its --help shows it ("--format=gcc|json|..."): the --format= option
#     lists the table's names in its order, and OUTPUT FORMATS has one
#     subsection for each format and no other.
#   cmake -DPAGE=<zp5.1> -DMODE=diagnostics -DEXE=<zp5> [-DEMU=<emulator;args>]
#         -DWORK=<scratch dir> -DSOURCES=<src/> [-DFULL_DEVICE=/dev/full]
#         -P check_man.cmake
#     checks that every English message among the string constants under
#     SOURCES (a std::string_view constant whose text starts with a capital
#     and holds words, wherever in src/ it is defined) stands in the
#     DIAGNOSTICS section, so that a message no test can provoke is listed
#     too; then runs zp5 into each of its failures and checks that every
#     message it writes stands in the formatted page, exactly as written.
#
# A missing man or mandoc skips the test ("MAN-SKIP:" is printed), unless the
# environment sets ZP5_REQUIRE_MAN_TOOLS, as CI does: then it fails.

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../support/require_vars.cmake")

# The page's source is read as it stands: no tool is needed.
if(MODE STREQUAL "formats")
  require_vars(PAGE EXE)
  execute_process(COMMAND "${EXE}" --help RESULT_VARIABLE rc OUTPUT_VARIABLE help)
  if(NOT rc STREQUAL "0" OR NOT help MATCHES "\n  --format=([a-z0-9|]+)\n")
    message(FATAL_ERROR "zp5-check --help (status ${rc}) shows no --format= line:\n${help}")
  endif()
  string(REPLACE "|" ";" formats "${CMAKE_MATCH_1}")
  file(READ "${PAGE}" source)
  if(NOT source MATCHES "\n\\.BR \\\\-\\\\-format=([a-z0-9| ]+)\n")
    message(FATAL_ERROR "OPTIONS has no line '.BR \\-\\-format=NAME | NAME ...'")
  endif()
  string(REPLACE " | " ";" listed "${CMAKE_MATCH_1}")
  if(NOT listed STREQUAL formats)
    message(FATAL_ERROR "OPTIONS lists the formats ${listed}; zp5-check has ${formats}")
  endif()
  string(FIND "${source}" "\n.SH OUTPUT FORMATS\n" from)
  if(from EQUAL -1)
    message(FATAL_ERROR "the page has no OUTPUT FORMATS section")
  endif()
  string(SUBSTRING "${source}" ${from} -1 section)
  string(SUBSTRING "${section}" 1 -1 section)
  string(FIND "${section}" "\n.SH " to)
  string(SUBSTRING "${section}" 0 ${to} section)
  string(REGEX MATCHALL "\n\\.SS [^\n]+" headings "${section}")
  set(described "")
  foreach(heading IN LISTS headings)
    string(REGEX REPLACE "^\n\\.SS " "" name "${heading}")
    if(NOT name IN_LIST formats)
      message(FATAL_ERROR "OUTPUT FORMATS describes '${name}', which is no format of zp5-check")
    endif()
    list(APPEND described "${name}")
  endforeach()
  foreach(name IN LISTS formats)
    if(NOT name IN_LIST described)
      message(FATAL_ERROR "OUTPUT FORMATS has no subsection for the format ${name}")
    endif()
  endforeach()
  return()
endif()

function(need_tool var name)
  find_program(${var} ${name})
  if(NOT ${var})
    if(DEFINED ENV{ZP5_REQUIRE_MAN_TOOLS})
      message(FATAL_ERROR "${name} is needed to check the manual page")
    endif()
    message("MAN-SKIP: ${name} is not installed")
    return()
  endif()
  set(${var} "${${var}}" PARENT_SCOPE)
  set(tool_found TRUE PARENT_SCOPE)
endfunction()

set(tool_found FALSE)
need_tool(MAN man)
if(NOT tool_found)
  return()
endif()
# A fixed width, so that line breaking (and any warning about it) does not
# depend on the terminal the test runs in.
set(ENV{MANWIDTH} 80)
set(ENV{LC_ALL} C.UTF-8)

if(MODE STREQUAL "lint")
  get_filename_component(program "${PAGE}" NAME_WE)
  string(TOUPPER "${program}" program)
  file(STRINGS "${PAGE}" title REGEX "^\\.TH ")
  if(NOT title MATCHES "^\\.TH ${program} 1 [0-9-]+ \"zp5 ${VERSION}\" ")
    message(FATAL_ERROR "the page's title line should name ${program} and zp5 ${VERSION}: ${title}")
  endif()
  set(tool_found FALSE)
  need_tool(MANDOC mandoc)
  if(NOT tool_found)
    return()
  endif()
  # man exits 0 even when groff warns, so its standard error is what counts.
  execute_process(COMMAND "${MAN}" --warnings -E UTF-8 -l -Tutf8 -Z "${PAGE}"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE warnings)
  if(NOT rc STREQUAL "0" OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man --warnings (status ${rc}):\n${warnings}")
  endif()
  execute_process(COMMAND "${MANDOC}" -T lint -W warning "${PAGE}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE lint ERROR_VARIABLE lint_err)
  if(NOT rc STREQUAL "0" OR NOT lint STREQUAL "" OR NOT lint_err STREQUAL "")
    message(FATAL_ERROR "mandoc -T lint (status ${rc}):\n${lint}${lint_err}")
  endif()
  return()
endif()

if(NOT MODE STREQUAL "diagnostics" AND NOT MODE STREQUAL "codes")
  message(FATAL_ERROR "check_man.cmake: unknown MODE '${MODE}'")
endif()

# The page as a reader sees it: man drops the bold and underlining when its
# output is not a terminal. Wide lines, so that no message is broken.
set(ENV{MANWIDTH} 250)
execute_process(COMMAND "${MAN}" -E UTF-8 -l "${PAGE}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE page ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "man -l ${PAGE} failed (status ${rc}):\n${err}")
endif()

# Sets `var` to the page's section `title`, up to the section `next`.
function(get_section title next var)
  string(FIND "${page}" "\n${title}\n" from)
  string(FIND "${page}" "\n${next}\n" to)
  if(from EQUAL -1 OR to LESS from)
    message(FATAL_ERROR "the page has no ${title} section before ${next}")
  endif()
  math(EXPR length "${to} - ${from}")
  string(SUBSTRING "${page}" ${from} ${length} section)
  set(${var} "${section}" PARENT_SCOPE)
endfunction()

# The text of the page's subsection `title` of FINDINGS, up to the next one.
function(get_findings title var)
  get_section(FINDINGS "EXIT STATUS" section)
  string(FIND "${section}" "\n   ${title}\n" from)
  if(from EQUAL -1)
    message(FATAL_ERROR "FINDINGS has no subsection ${title}")
  endif()
  string(SUBSTRING "${section}" ${from} -1 rest)
  string(LENGTH "\n   ${title}\n" skip)
  string(SUBSTRING "${rest}" ${skip} -1 rest)
  # The next subsection heading, indented by three spaces, ends this one.
  string(REGEX MATCH "\n   [A-Z][^\n]*\n" next "${rest}")
  if(next)
    string(FIND "${rest}" "${next}" at)
    string(SUBSTRING "${rest}" 0 ${at} rest)
  endif()
  set(${var} "\n${rest}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "codes")
  if(NOT CODES)
    message(FATAL_ERROR "check_man.cmake: -DCODES=<check_codes.h> is required")
  endif()
  file(READ "${CODES}" source)
  # The rows of the table of codes: X(kEnumerator, "name", kSeverity, ...).
  string(REGEX MATCHALL "X\\(k[A-Za-z0-9]+, \"[a-z0-9-]+\", k[A-Za-z]+," entries "${source}")
  list(LENGTH entries n)
  if(n LESS 20)
    message(FATAL_ERROR "found ${n} codes in ${CODES}; has the table's form changed?")
  endif()
  foreach(severity Error Warning Note)
    get_findings("${severity}s" listed)
    set(expected "")
    foreach(entry IN LISTS entries)
      if(entry MATCHES "\"([a-z0-9-]+)\", k${severity},")
        set(code "${CMAKE_MATCH_1}")
        list(APPEND expected "${code}")
        # A tag line: the code, then its text on the next line or after spaces.
        if(NOT listed MATCHES "\n       ${code}(\n| )")
          message(FATAL_ERROR "FINDINGS lists no ${code} under ${severity}s")
        endif()
      endif()
    endforeach()
    string(REGEX MATCHALL "\n       [a-z0-9-]+(\n| )" tags "${listed}")
    foreach(tag IN LISTS tags)
      string(STRIP "${tag}" tag)
      if(NOT tag IN_LIST expected)
        message(FATAL_ERROR "FINDINGS lists ${tag} under ${severity}s, which is no such code")
      endif()
    endforeach()
  endforeach()
  return()
endif()
get_section(DIAGNOSTICS EXAMPLES diagnostics)

# The messages among the program's string constants.
require_vars(SOURCES)
file(GLOB_RECURSE source_files "${SOURCES}/*.h" "${SOURCES}/*.cpp")
set(constant_messages "")
foreach(file IN LISTS source_files)
  file(READ "${file}" text)
  string(REGEX MATCHALL "std::string_view k[A-Za-z0-9_]+ =[ \n]*\"[A-Z][a-z]+ [^\"]*\"" found "${text}")
  foreach(definition IN LISTS found)
    string(REGEX REPLACE "^[^\"]*\"(.*)\"$" "\\1" m "${definition}")
    # The line end a message carries in the source is not part of its text.
    string(REGEX REPLACE "(\\\\r|\\\\n)+$" "" m "${m}")
    string(STRIP "${m}" m)
    list(APPEND constant_messages "${m}")
  endforeach()
endforeach()
list(LENGTH constant_messages n)
if(n LESS 4)
  message(FATAL_ERROR "found ${n} message constants under ${SOURCES} (${constant_messages}); "
    "the messages are std::string_view constants: has their form changed?")
endif()
foreach(m IN LISTS constant_messages)
  string(FIND "${diagnostics}" "\n       ${m}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "DIAGNOSTICS has no entry \"${m}\" (a message constant in ${SOURCES})")
  endif()
endforeach()

# Runs zp5 on a configuration (none when `ini` is "-") and checks that each
# line it writes on standard output or standard error is in the section.
set(case 0)
function(check_messages ini expected_status)
  math(EXPR n "${case} + 1")
  set(case ${n} PARENT_SCOPE)
  set(dir "${WORK}/${n}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  if(NOT ini STREQUAL "-")
    file(WRITE "${dir}/zp5.ini" "${ini}")
  endif()
  execute_process(COMMAND ${EMU} "${EXE}"
    WORKING_DIRECTORY "${dir}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  if(NOT rc STREQUAL "${expected_status}")
    message(FATAL_ERROR "zp5 on \"${ini}\": status ${rc}, not ${expected_status}")
  endif()
  string(CONCAT written "${out}" "\n" "${err}")
  string(REPLACE "\r" "" written "${written}")
  string(REGEX MATCHALL "[^\n]+" messages "${written}")
  if(NOT messages)
    message(FATAL_ERROR "zp5 on \"${ini}\" wrote no message")
  endif()
  foreach(m IN LISTS messages)
    string(FIND "${diagnostics}" "\n       ${m}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "DIAGNOSTICS has no entry \"${m}\" (zp5 on \"${ini}\" writes it)")
    endif()
  endforeach()
endfunction()

check_messages("-" 1)
check_messages("OutFile=\n" 2)
check_messages("OutFile=t.c\nmaxZP5=1\n" 3)
check_messages("OutFile=t.c\nmaxZP5=2e4932\nminZP5=0\n" 3)
check_messages("OutFile=t.c\nmaxZP5=+INF\nminZP5=0\n" 3)
if(FULL_DEVICE)
  check_messages("OutFile=${FULL_DEVICE}\nmaxZP5=1\nminZP5=0\n" 2)
endif()
