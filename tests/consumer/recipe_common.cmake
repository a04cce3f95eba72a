# What the tests of the recipes in docs/build-integration.md share (included
# by make_recipe.cmake and meson_recipe.cmake; run_vendored.cmake takes its
# check macro): the arguments check, the
# recipe taken from the page, the pwm configuration, its read-only rewrite
# and the check macro.

include("${CMAKE_CURRENT_LIST_DIR}/../support/require_vars.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../support/timestamp_pause.cmake")

# Sets `var` to the page's first ```<language> block, as the page stands.
function(recipe_from_page page_file language var)
  file(READ "${page_file}" page)
  if(NOT page MATCHES "\n```${language}\n(.*)\n```\n")
    message(FATAL_ERROR "${page_file} has no ```${language} block")
  endif()
  string(REGEX REPLACE "\n```.*" "" recipe "${CMAKE_MATCH_1}")
  set(${var} "${recipe}" PARENT_SCOPE)
endfunction()

set(config "OutFile=pwm_table.c\nCString=const unsigned char pwm_table[256] = {\nmaxZP5=100\nminZP5=0\nCString=};\n")
string(REPLACE "minZP5=0\n" "" broken "${config}")

# Writes <dir>/tables/pwm/zp5.ini read-only, as a checkout would have it.
# The pause keeps the edit's time apart from the last build's.
function(write_config dir text)
  pause_for_timestamps()
  set(file "${dir}/tables/pwm/zp5.ini")
  if(EXISTS "${file}")
    file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  file(WRITE "${file}" "${text}")
  file(CHMOD "${file}" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
endfunction()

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

# run(<command>...): runs it; sets `status`, `output` (standard output and
# error), `runs` (how many "zp5: generating" lines it printed) and `flat`
# (the output on one line, as CMake wraps its messages).
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX MATCHALL "zp5: generating [^\n]*" generated "${out}")
  list(LENGTH generated runs)
  set(status "${rc}" PARENT_SCOPE)
  set(output "${out}" PARENT_SCOPE)
  set(runs "${runs}" PARENT_SCOPE)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  set(flat "${flat}" PARENT_SCOPE)
endfunction()
