# Runs zp5 for zp5_add_table, at build time or as a CTest test:
#
#   cmake -DZP5=<zp5> -DCONFIG=<configuration> -DWORK=<folder> -DOUTPUT=<name>
#         [-DCHECK_AGAINST=<committed file>] -P Zp5RunTable.cmake
#
# Copies CONFIG to WORK/zp5.ini, writable whatever the source's permissions,
# and runs ZP5 in WORK. zp5 leaves a partial output when it stops on a bad
# range and keeps an older one on other failures; either would look up to
# date to a later build, so the output is removed before the run and again
# when zp5 fails. With CHECK_AGAINST, the fresh output is then compared with
# the committed file, line ends aside.
cmake_minimum_required(VERSION 3.25)

foreach(var ZP5 CONFIG WORK OUTPUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "Zp5RunTable.cmake: -D${var}=... is required")
  endif()
endforeach()

set(output "${WORK}/${OUTPUT}")
get_filename_component(output_dir "${output}" DIRECTORY)
file(MAKE_DIRECTORY "${WORK}" "${output_dir}")
file(REMOVE "${output}")
file(COPY_FILE "${CONFIG}" "${WORK}/zp5.ini")
file(CHMOD "${WORK}/zp5.ini" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

execute_process(COMMAND "${ZP5}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  file(REMOVE "${output}")
  message(FATAL_ERROR "zp5 failed (status ${status}) on ${CONFIG}; see zp5(1), EXIT STATUS")
endif()
if(NOT EXISTS "${output}")
  message(FATAL_ERROR "zp5 wrote no ${OUTPUT} from ${CONFIG}")
endif()

if(DEFINED CHECK_AGAINST)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files --ignore-eol
                          "${CHECK_AGAINST}" "${output}"
                  RESULT_VARIABLE differs)
  if(NOT differs STREQUAL "0")
    set(shown "")
    find_program(ZP5_DIFF diff)
    if(ZP5_DIFF)
      execute_process(COMMAND "${ZP5_DIFF}" -u --strip-trailing-cr "${CHECK_AGAINST}" "${output}"
                      OUTPUT_VARIABLE shown)
    endif()
    message(FATAL_ERROR "${CHECK_AGAINST} is not what ${CONFIG} generates now "
      "(the fresh table is ${output}):\n${shown}")
  endif()
  message(STATUS "${CHECK_AGAINST} is current")
endif()
