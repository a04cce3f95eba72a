# meson_recipe.cmake: builds the Meson recipe that docs/build-integration.md
# gives (its ```meson block, a whole meson.build, taken from the page as it
# stands) with meson and Ninja, on a read-only configuration and the built
# zp5 found on PATH, and checks the first build, no rerun when nothing
# changed, a rerun after a change, a comment edit that reruns zp5 but
# compiles nothing, and a broken configuration that fails the build twice
# and leaves no table.
#
#   cmake -DDOC=<build-integration.md> -DMESON=<meson> -DNINJA=<ninja> -DZP5=<zp5>
#         -DWORK=<scratch> [-DC_COMPILER=<cc>] -P meson_recipe.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/recipe_common.cmake")
require_arguments(meson_recipe.cmake DOC MESON NINJA ZP5 WORK)
recipe_from_page("${DOC}" meson recipe)

set(source "${WORK}/project")
set(build "${WORK}/build")
set(table "${build}/pwm_table.c")
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${source}/meson.build" "${recipe}\n")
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
set(env "PATH=${WORK}/bin:$ENV{PATH}")
if(C_COMPILER)
  list(APPEND env "CC=${C_COMPILER}")
endif()

# Builds and sets `status`, `output`, `runs` (zp5 runs) and `compiled`.
function(build)
  execute_process(COMMAND "${NINJA}" -C "${build}" RESULT_VARIABLE rc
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
write_config("${source}" "${broken}")
build()
check("broken configuration: the build fails and leaves no table"
      NOT status STREQUAL 0 AND runs EQUAL 1 AND output MATCHES "Check papametrs K and maxAmpl."
      AND NOT EXISTS "${table}")
build()
check("broken configuration, built again: zp5 runs again, the build fails again, no table"
      NOT status STREQUAL 0 AND runs EQUAL 1 AND NOT EXISTS "${table}")
write_config("${source}" "${config}")
build()
firmware_says(says)
check("mended configuration: the firmware prints 100 again"
      status STREQUAL 0 AND says STREQUAL "100")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} checks of the Meson recipe failed")
endif()
