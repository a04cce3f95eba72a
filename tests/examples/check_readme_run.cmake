# check_readme_run.cmake: runs the zp5-check command the README's quick start
# shows, on the configuration it writes there, and checks that the output and
# the status are the ones the README prints.
#
#   cmake -DEXE=<zp5-check> [-DEMU=<emulator;args>] -DREADME=<README.md>
#         -DWORK=<scratch dir> -P check_readme_run.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var EXE README WORK)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check_readme_run.cmake: -D${var}=... is required")
  endif()
endforeach()

# The block: the printf line that writes the configuration, the run, then
# what it prints.
set(config_path "/tmp/try.ini")
file(READ "${README}" readme)
string(FIND "${readme}" "```console\n$ printf '" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${README} has no ```console block that writes a configuration")
endif()
string(SUBSTRING "${readme}" ${start} -1 block)
string(FIND "${block}" "\n```\n" end)
string(SUBSTRING "${block}" 0 ${end} block)
# Moves the first line of `text` (no semicolon-safe list: the lines hold
# semicolons) into `line`.
macro(pop_line text line)
  string(FIND "${${text}}" "\n" _at)
  string(SUBSTRING "${${text}}" 0 ${_at} ${line})
  math(EXPR _at "${_at} + 1")
  string(SUBSTRING "${${text}}" ${_at} -1 ${text})
endmacro()
pop_line(block fence)
pop_line(block printf_line)
pop_line(block run_line)
if(NOT printf_line MATCHES "^\\$ printf '([^']*)' > ${config_path}$")
  message(FATAL_ERROR "unexpected configuration line in the README: ${printf_line}")
endif()
string(REPLACE "\\n" "\n" config "${CMAKE_MATCH_1}")
set(run "$ build/zp5/zp5-check --explain ${config_path}; echo \"status $?\"")
if(NOT run_line STREQUAL run)
  message(FATAL_ERROR "the README's run is no longer\n  ${run}\nbut\n  ${run_line}")
endif()
set(shown "${block}")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/try.ini" "${config}")
execute_process(COMMAND ${EMU} "${EXE}" --explain "${WORK}/try.ini"
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
string(REPLACE "${WORK}/try.ini" "${config_path}" out "${out}")
string(REPLACE "\r\n" "\n" out "${out}")
set(printed "${out}status ${rc}")
if(NOT printed STREQUAL shown OR NOT err STREQUAL "")
  message(FATAL_ERROR "the README's zp5-check run prints\n${shown}\nbut zp5-check prints\n"
    "${printed}\n${err}")
endif()
