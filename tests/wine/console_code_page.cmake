# console_code_page.cmake: under wine, on a console of each code page, the
# message for a missing zp5.ini is written in that code page's bytes when it
# is 866 and in UTF-8 otherwise, and a UTF-8 console shows it whole.
#
#   cmake -DEXE=<zp5.exe> -DWINE=<wine64> -DSCRIPT=<script(1)> -DWORK=<dir> -P console_code_page.cmake
#
# wine gives a program a console only when it runs on a terminal, so each run
# goes through script(1), which provides a pseudo-terminal; `chcp` in wine's
# cmd sets the console's output code page, as it does on Windows.

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../support/require_vars.cmake")
require_vars(EXE WINE SCRIPT WORK)

# "Не могу открыть файл zp5.ini" in both encodings.
set(utf8 "d09dd0b520d0bcd0bed0b3d18320d0bed182d0bad180d18bd182d18c20d184d0b0d0b9d0bb207a70352e696e69")
set(cp866 "8da520acaea3e320aee2aae0ebe2ec20e4a0a9ab207a70352e696e69")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(TO_NATIVE_PATH "${EXE}" exe)  # wine maps / to drive Z:
string(REPLACE "/" "\\" exe "${exe}")
set(exe "Z:${exe}")
set(ENV{LC_ALL} "C.UTF-8")
set(failures "")

# Runs cmd's `chcp <page> & <what>` on a terminal; the terminal's transcript
# goes to <transcript>.
function(run_on_console page what transcript)
  execute_process(
    COMMAND "${SCRIPT}" -qec "'${WINE}' cmd /c 'chcp ${page} >nul & ${what}'" "${transcript}"
    WORKING_DIRECTORY "${WORK}"
    INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET
    RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 1)  # zp5's status for a missing zp5.ini, passed on by cmd and script
    set(failures "${failures}  - code page ${page}: status ${rc}, 1 expected\n" PARENT_SCOPE)
  endif()
endfunction()

# 1. The bytes, standard output redirected into a file while the console
#    keeps its code page.
foreach(case IN ITEMS "866:${cp866}" "65001:${utf8}" "437:${utf8}" "1251:${utf8}")
  string(REPLACE ":" ";" case "${case}")
  list(GET case 0 page)
  list(GET case 1 want)
  run_on_console(${page} "${exe} > message-${page}.txt" "${WORK}/transcript-${page}.txt")
  file(READ "${WORK}/message-${page}.txt" got HEX)
  if(NOT got STREQUAL want)
    string(APPEND failures "  - code page ${page}: message bytes ${got}, expected ${want}\n")
  endif()
endforeach()

# 2. What a UTF-8 console (and a CP866 one) shows: the transcript, which is in
#    the terminal's UTF-8, holds the whole message once the terminal's control
#    sequences (cursor moves between the letters) are taken out.
string(ASCII 27 esc)
foreach(page IN ITEMS 65001 866)
  run_on_console(${page} "${exe}" "${WORK}/shown-${page}.txt")
  file(READ "${WORK}/shown-${page}.txt" shown)
  string(REGEX REPLACE "${esc}\\[\\?25[lh]" "" shown "${shown}")
  string(REGEX REPLACE "${esc}\\[[0-9]*C" " " shown "${shown}")  # a cursor move stands for a space
  string(REGEX REPLACE "${esc}\\[[0-9;?]*[A-Za-z]" "" shown "${shown}")
  if(NOT shown MATCHES "Не могу открыть файл zp5.ini")
    string(APPEND failures "  - a code page ${page} console shows: ${shown}\n")
  endif()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "the missing zp5.ini message on wine's console:\n${failures}"
                      "  folder left for inspection: ${WORK}")
endif()
