# files.cmake: under wine, the Windows build's files on a POSIX host.
#
#   cmake -DEXE=<zp5.exe> -DWINE=<wine64> -DWORK=<dir> -P files.cmake
#
# 1. A zp5.ini that is not a disk file (a FIFO, /dev/zero, /dev/null, which
#    wine hands the program as a pipe or a character device) is refused with
#    the missing-zp5.ini message and status 1, at once, and the older output
#    keeps its bytes.
# 2. Two runs from two folders whose configurations name the same output, a
#    long table and a short one, started together again and again: both end
#    with status 0, and the output is always one whole table.

cmake_minimum_required(VERSION 3.25)
foreach(var EXE WINE WORK)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "files.cmake: -D${var}=... is required")
  endif()
endforeach()

# "Не могу открыть файл zp5.ini" in UTF-8, as zp5 writes it where no console is.
set(cannot_open "d09dd0b520d0bcd0bed0b3d18320d0bed182d0bad180d18bd182d18c20d184d0b0d0b9d0bb207a70352e696e69")
set(ENV{LC_ALL} "C.UTF-8")
set(failures "")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# 1. zp5.ini of each kind. A run that waits is stopped after 30 s, which
#    takes in wine's start; a refusal comes at once.
foreach(kind IN ITEMS fifo dev-zero dev-null)
  set(dir "${WORK}/${kind}")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/t.c" "keep these bytes\n")
  if(kind STREQUAL "fifo")
    execute_process(COMMAND mkfifo "${dir}/zp5.ini" RESULT_VARIABLE rc)
  elseif(kind STREQUAL "dev-zero")
    file(CREATE_LINK /dev/zero "${dir}/zp5.ini" RESULT rc SYMBOLIC)
  else()
    file(CREATE_LINK /dev/null "${dir}/zp5.ini" RESULT rc SYMBOLIC)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot make the ${kind} zp5.ini: ${rc}")
  endif()
  execute_process(COMMAND "${WINE}" "${EXE}" WORKING_DIRECTORY "${dir}"
    INPUT_FILE /dev/null OUTPUT_FILE "${dir}/stdout" ERROR_FILE "${dir}/stderr"
    RESULT_VARIABLE rc TIMEOUT 30)
  file(READ "${dir}/stdout" got HEX)
  file(READ "${dir}/t.c" kept)
  if(NOT rc EQUAL 1)
    string(APPEND failures "  - zp5.ini ${kind}: status ${rc}, 1 expected\n")
  endif()
  if(NOT got STREQUAL cannot_open)
    string(APPEND failures "  - zp5.ini ${kind}: standard output ${got}, ${cannot_open} expected\n")
  endif()
  if(NOT kept STREQUAL "keep these bytes\n")
    string(APPEND failures "  - zp5.ini ${kind}: t.c changed\n")
  endif()
endforeach()

# 2. Two runs on one output. Each table is first made by a run alone.
set(long "OutFile=../shared.c\n")
foreach(i RANGE 1 40000)
  string(APPEND long "CString=/* long ${i} */\n")
endforeach()
file(WRITE "${WORK}/long/zp5.ini" "${long}maxZP5=256\nminZP5=0\n")
file(WRITE "${WORK}/short/zp5.ini" "OutFile=../shared.c\nCString=/* short */\nmaxZP5=256\nminZP5=0\n")
foreach(run IN ITEMS long short)
  execute_process(COMMAND "${WINE}" "${EXE}" WORKING_DIRECTORY "${WORK}/${run}"
    INPUT_FILE /dev/null RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${run} table alone: status ${rc}")
  endif()
  file(READ "${WORK}/shared.c" table_${run} HEX)
endforeach()
# The commands of one execute_process run at the same time, as a pipeline.
set(mixed 0)
foreach(trial RANGE 1 15)
  execute_process(
    COMMAND sh -c "cd long && exec \"$0\" \"$1\"" "${WINE}" "${EXE}"
    COMMAND sh -c "cd short && exec \"$0\" \"$1\" </dev/null" "${WINE}" "${EXE}"
    WORKING_DIRECTORY "${WORK}" INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET
    RESULTS_VARIABLE statuses TIMEOUT 120)
  file(READ "${WORK}/shared.c" got HEX)
  if(NOT statuses STREQUAL "0;0")
    string(APPEND failures "  - trial ${trial}: statuses ${statuses}, 0;0 expected\n")
  endif()
  if(NOT got STREQUAL table_long AND NOT got STREQUAL table_short)
    math(EXPR mixed "${mixed} + 1")
  endif()
endforeach()
if(mixed GREATER 0)
  string(APPEND failures "  - ${mixed} of 15 trials end with neither table in shared.c\n")
endif()

if(failures)
  message(FATAL_ERROR "zp5.exe under wine:\n${failures}")
endif()
message(STATUS "every zp5.ini that is no disk file refused; 15 trials of two runs on one output, each one whole table")
