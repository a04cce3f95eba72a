# meson_recipe.cmake: builds the Meson recipe that docs/build-integration.md
# gives (its ```meson blocks, a whole meson.build and its meson_options.txt,
# taken from the page as it stands) with meson and Ninja, on a read-only
# configuration and the built zp5 and zp5-check found on PATH, and checks
# the first build, no rerun when nothing changed, a rerun after a change, a
# comment edit that reruns zp5 but compiles nothing, a table deleted by
# hand, a broken configuration that fails the build twice naming itself
# and leaves no table, a warning of zp5-check naming the configuration, the
# zp5_strict option failing on it with a line naming it and no table, and
# OutFile= names other than output: (some
# of the shell's, make's and Meson's own text) stopping the build naming
# both, with nothing written outside.
#
#   cmake -DDOC=<build-integration.md> -DMESON=<meson> -DNINJA=<ninja> -DZP5=<zp5>
#         -DZP5_CHECK=<zp5-check> -DWORK=<scratch> [-DC_COMPILER=<cc>] -P meson_recipe.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/recipe_common.cmake")
require_vars(DOC MESON NINJA ZP5 ZP5_CHECK WORK)
recipe_from_page("${DOC}" meson recipe)
file(READ "${DOC}" page)
if(NOT page MATCHES "\n```meson\n(# meson_options.txt\n[^`]*)```\n")
  message(FATAL_ERROR "${DOC} has no ```meson block for meson_options.txt")
endif()
set(options "${CMAKE_MATCH_1}")

set(source "${WORK}/project")
set(build "${WORK}/build")
set(table "${build}/pwm_table.c")
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${source}/meson.build" "${recipe}\n")
file(WRITE "${source}/meson_options.txt" "${options}")
file(WRITE "${source}/src/main.c" "#include <stdio.h>
extern const unsigned char pwm_table[256];
int main(void) {
  printf(\"%u\\n\", (unsigned)pwm_table[255]);
  return 0;
}
")
# zp5 on PATH, as an installed one would be.
file(MAKE_DIRECTORY "${WORK}/bin")
file(CREATE_LINK "${ZP5}" "${WORK}/bin/zp5" SYMBOLIC)
file(CREATE_LINK "${ZP5_CHECK}" "${WORK}/bin/zp5-check" SYMBOLIC)
set(env "PATH=${WORK}/bin:$ENV{PATH}")
if(C_COMPILER)
  list(APPEND env "CC=${C_COMPILER}")
endif()

# Builds and sets `status`, `output`, `runs` (zp5 runs) and `compiled`.
function(build)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${env} "${NINJA}" -C "${build}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX MATCHALL "Generating pwm_table" generated "${out}")
  string(REGEX MATCHALL "(Compiling|Linking) [^\n]*" compiled "${out}")
  list(LENGTH generated count)
  set(status "${rc}" PARENT_SCOPE)
  set(output "${out}" PARENT_SCOPE)
  set(runs ${count} PARENT_SCOPE)
  set(compiled "${compiled}" PARENT_SCOPE)
endfunction()

function(firmware_says var)
  execute_process(COMMAND "${build}/firmware" OUTPUT_VARIABLE out)
  string(STRIP "${out}" out)
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

write_config("${source}" "${config}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${env} "${MESON}" setup "${build}" "${source}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "meson setup failed:\n${output}")
endif()

build()
firmware_says(says)
check("first build: zp5 runs, the firmware prints 100"
      status STREQUAL 0 AND runs EQUAL 1 AND says STREQUAL "100")
build()
check("second build: nothing to do" status STREQUAL 0 AND output MATCHES "no work to do")
write_config("${source}" "${config}; a comment line\n")
build()
check("comment edit: zp5 runs, nothing compiled or linked"
      status STREQUAL 0 AND runs EQUAL 1 AND NOT compiled)
build()
check("after the comment edit: nothing to do" status STREQUAL 0 AND output MATCHES "no work to do")
string(REPLACE "maxZP5=100" "maxZP5=50" changed "${config}")
write_config("${source}" "${changed}")
build()
firmware_says(says)
check("changed configuration: zp5 runs again, the firmware prints 50"
      status STREQUAL 0 AND runs EQUAL 1 AND says STREQUAL "50")
file(REMOVE "${table}")
build()
check("a table deleted by hand: the next build makes it again"
      status STREQUAL 0 AND runs EQUAL 1 AND EXISTS "${table}")
write_config("${source}" "${broken}")
build()
# The configuration as Meson hands it to the command, relative to the build
# folder, as its compiler lines name sources.
file(RELATIVE_PATH pwm_ini "${build}" "${source}/tables/pwm/zp5.ini")
string(FIND "${output}" "zp5-check: ${pwm_ini}: zp5 failed (status 3)" named_at)
check("broken configuration: the build fails naming the configuration in zp5-check's and zp5's words, and leaves no table"
      NOT status STREQUAL 0 AND runs EQUAL 1 AND output MATCHES "Check papametrs K and maxAmpl."
      AND named_at GREATER_EQUAL 0 AND NOT EXISTS "${table}")
build()
check("broken configuration, built again: zp5 runs again, the build fails again, no table"
      NOT status STREQUAL 0 AND runs EQUAL 1 AND NOT EXISTS "${table}")
write_config("${source}" "${config}")
build()
firmware_says(says)
check("mended configuration: the firmware prints 100 again"
      status STREQUAL 0 AND says STREQUAL "100")

# zp5-check before zp5: its warning names the configuration by its full
# path, and the build goes on; with zp5_strict the same fails, no table.
string(REPLACE "maxZP5=100" "maxZP5=2,5" mistaken "${config}")
write_config("${source}" "${mistaken}")
build()
string(FIND "${output}" "${pwm_ini}:3:9: warning: " warning_at)
check("a comma in maxZP5=: the build goes on, zp5-check's warning names ${pwm_ini}"
      status STREQUAL 0 AND warning_at GREATER_EQUAL 0 AND EXISTS "${table}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${env} "${MESON}" configure "${build}" -Dzp5_strict=true
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
build()
string(FIND "${output}" "${pwm_ini}:3:9: this warning [number-trailing] fails the table, which is STRICT" strict_at)
check("the same with -Dzp5_strict=true: the build fails on the warning with a line naming it, no table"
      NOT status STREQUAL 0 AND strict_at GREATER_EQUAL 0 AND NOT EXISTS "${table}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${env} "${MESON}" configure "${build}" -Dzp5_strict=false
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)

# OutFile= names other than output:, some of them shell, make or Meson
# syntax: the build stops naming both; zp5 never runs, so no file is made.
set(victim "${WORK}/victim")
foreach(name "other.c" "$(touch ${victim})" "@OUTPUT@" "'x'; touch ${victim}" "a b.c"
             "../victim")
  file(REMOVE "${victim}")
  string(REPLACE "OutFile=pwm_table.c" "OutFile=${name}" named "${config}")
  write_config("${source}" "${named}")
  build()
  string(FIND "${output}" "${pwm_ini}:1: the \"OutFile=\" line names '${name}', but the build expects 'pwm_table.c'"
         named_at)
  check("OutFile=${name}: the build stops naming both, no table, nothing written outside"
        NOT status STREQUAL 0 AND named_at GREATER_EQUAL 0 AND NOT EXISTS "${table}"
        AND NOT EXISTS "${victim}" AND NOT EXISTS "${build}/../victim")
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} checks of the Meson recipe failed")
endif()
