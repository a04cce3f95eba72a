# Makes a table afresh for zp5_add_table's CHECK_AGAINST test and for the
# target zp5-update-tables (a build's own step is zp5-check --build-table):
#
#   cmake -DZP5=<zp5> -DCONFIG=<configuration> -DWORK=<folder> -DOUTPUT=<name>
#         -DCHECK_AGAINST=<committed file> [-DUPDATE=ON] [-DUPDATE_COMMAND=<text>]
#         -P Zp5RunTable.cmake
#
# Copies CONFIG to WORK/.zp5-run/zp5.ini, writable whatever the source's
# permissions, and runs ZP5 there. The fresh output then replaces
# WORK/OUTPUT only when its bytes differ. zp5 leaves a partial output when
# it stops on a bad range and keeps an older one on other failures; neither
# ever reaches WORK/OUTPUT, and a failed run removes WORK/OUTPUT too. The
# output is then compared with the committed file, line ends aside, and a
# difference is shown as `diff -u` shows it, with the command UPDATE_COMMAND
# that updates the copy; with UPDATE as well, a committed file that differs
# is replaced by the output instead.
cmake_minimum_required(VERSION 3.19)

foreach(var ZP5 CONFIG WORK OUTPUT CHECK_AGAINST)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "Zp5RunTable.cmake: -D${var}=... is required")
  endif()
endforeach()

set(output "${WORK}/${OUTPUT}")
set(run "${WORK}/.zp5-run")
set(fresh "${run}/${OUTPUT}")
get_filename_component(output_dir "${output}" DIRECTORY)
get_filename_component(fresh_dir "${fresh}" DIRECTORY)
file(REMOVE_RECURSE "${run}")
file(MAKE_DIRECTORY "${output_dir}" "${fresh_dir}")
configure_file("${CONFIG}" "${run}/zp5.ini" COPYONLY)
file(CHMOD "${run}/zp5.ini" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

execute_process(COMMAND "${ZP5}" WORKING_DIRECTORY "${run}" RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  file(REMOVE "${output}")
  message(FATAL_ERROR "zp5 failed (status ${status}) on ${CONFIG}; see zp5(1), EXIT STATUS")
endif()
if(NOT EXISTS "${fresh}")
  file(REMOVE "${output}")
  message(FATAL_ERROR "zp5 wrote no ${OUTPUT} from ${CONFIG}")
endif()

# Same bytes: the output keeps its time, and what depends on it stays built.
set(same OFF)
if(EXISTS "${output}")
  file(SHA256 "${fresh}" fresh_hash)
  file(SHA256 "${output}" output_hash)
  if(fresh_hash STREQUAL output_hash)
    set(same ON)
  endif()
endif()
if(same)
  file(REMOVE "${fresh}")
else()
  file(RENAME "${fresh}" "${output}")
endif()

# Line ends aside: a committed copy checked out with CR LF is current too.
set(differs ON)
if(EXISTS "${CHECK_AGAINST}")
  file(READ "${CHECK_AGAINST}" committed_hex HEX)
  file(READ "${output}" output_hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " committed_hex "${committed_hex}")
  string(REGEX REPLACE "(..)" "\\1 " output_hex "${output_hex}")
  string(REPLACE "0d 0a " "0a " committed_hex "${committed_hex}")
  string(REPLACE "0d 0a " "0a " output_hex "${output_hex}")
  if(committed_hex STREQUAL output_hex)
    set(differs OFF)
  endif()
endif()
if(differs AND UPDATE)
  configure_file("${output}" "${CHECK_AGAINST}" COPYONLY)
  message(STATUS "${CHECK_AGAINST} brought up to date with ${CONFIG}")
  return()
endif()
if(differs)
  # diff writes straight to this process's output: a message would wrap
  # its lines and set them apart with blank ones.
  find_program(ZP5_DIFF diff)
  if(ZP5_DIFF)
    execute_process(COMMAND "${ZP5_DIFF}" -u --strip-trailing-cr "${CHECK_AGAINST}" "${output}")
  endif()
  set(update "")
  if(DEFINED UPDATE_COMMAND)
    set(update ": bring it up to date with '${UPDATE_COMMAND}'")
  endif()
  message(FATAL_ERROR "${CHECK_AGAINST} is not what ${CONFIG} generates now "
    "(the fresh table is ${output})${update}")
endif()
message(STATUS "${CHECK_AGAINST} is current")
