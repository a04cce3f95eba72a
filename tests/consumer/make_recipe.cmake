# make_recipe.cmake: runs the Make recipe that docs/build-integration.md
# gives (its ```make block, taken from the page as it stands) on a read-only
# configuration, with GNU make and the built zp5, and checks the first build,
# no rerun when nothing changed, and that a broken configuration fails the
# build, leaves no table and fails again. The same recipe without
# .DELETE_ON_ERROR: shows the fault it prevents: the partial table survives
# and the next make takes it as up to date.
#
#   cmake -DDOC=<build-integration.md> -DMAKE=<make> -DZP5=<zp5> -DWORK=<scratch>
#         -P make_recipe.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../support/require_vars.cmake")
require_vars(DOC MAKE ZP5 WORK)

file(READ "${DOC}" page)
if(NOT page MATCHES "\n```make\n(.*)\n```\n")
  message(FATAL_ERROR "${DOC} has no ```make block")
endif()
string(REGEX REPLACE "\n```.*" "" recipe "${CMAKE_MATCH_1}")
if(NOT recipe MATCHES "\\.DELETE_ON_ERROR:\n")
  message(FATAL_ERROR "the recipe in ${DOC} has no .DELETE_ON_ERROR: line")
endif()
string(REPLACE ".DELETE_ON_ERROR:\n" "" plain_recipe "${recipe}")

set(config "OutFile=pwm_table.c\nCString=const unsigned char pwm_table[256] = {\nmaxZP5=100\nminZP5=0\nCString=};\n")
set(broken "OutFile=pwm_table.c\nCString=const unsigned char pwm_table[256] = {\nmaxZP5=100\nCString=};\n")
set(table gen/pwm/pwm_table.c)

set(failures 0)
# check(<what> <condition>...): the condition as if() takes it.
macro(check what)
  if(${ARGN})
    message(STATUS "ok: ${what}")
  else()
    message(SEND_ERROR "FAILED: ${what}\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

function(set_config dir text)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1.1)
  set(file "${dir}/tables/pwm/zp5.ini")
  if(EXISTS "${file}")
    file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  file(WRITE "${file}" "${text}")
  file(CHMOD "${file}" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
endfunction()

function(run_make dir)
  execute_process(COMMAND "${MAKE}" "ZP5=${ZP5}" ${table} WORKING_DIRECTORY "${dir}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(status "${rc}" PARENT_SCOPE)
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")

# With the recipe as the page gives it.
set(dir "${WORK}/recipe")
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${dir}/Makefile" "${recipe}\n")
set_config("${dir}" "${config}")
run_make("${dir}")
set(last_row "")
if(EXISTS "${dir}/${table}")
  file(STRINGS "${dir}/${table}" last_row REGEX "^   100\t")
endif()
check("first make writes ${table} (last entry 100)"
      status STREQUAL 0 AND last_row)
run_make("${dir}")
check("second make: up to date, no zp5 run"
      status STREQUAL 0 AND output MATCHES "is up to date")
set_config("${dir}" "${broken}")
run_make("${dir}")
check("broken configuration: make fails and deletes the partial ${table}"
      NOT status STREQUAL 0 AND NOT EXISTS "${dir}/${table}")
run_make("${dir}")
check("broken configuration, make again: zp5 runs again and make fails again"
      NOT status STREQUAL 0 AND NOT EXISTS "${dir}/${table}")
set_config("${dir}" "${config}")
run_make("${dir}")
check("mended configuration: make succeeds"
      status STREQUAL 0 AND EXISTS "${dir}/${table}")

# Without .DELETE_ON_ERROR: the fault the recipe prevents.
set(dir "${WORK}/plain")
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${dir}/Makefile" "${plain_recipe}\n")
set_config("${dir}" "${broken}")
run_make("${dir}")
check("without .DELETE_ON_ERROR: make fails but the partial ${table} stays"
      NOT status STREQUAL 0 AND EXISTS "${dir}/${table}")
run_make("${dir}")
check("without .DELETE_ON_ERROR: the next make takes the partial table as up to date"
      status STREQUAL 0 AND output MATCHES "is up to date")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} checks of the Make recipe failed")
endif()
