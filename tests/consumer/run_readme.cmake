# run_readme.cmake: the README's CMake example as it stands (its first
# ```cmake block under "Build integration"), in the layout it names: a
# firmware target, tables/pwm/zp5.ini, and tables/adc/zp5.ini checked against
# the committed src/adc_table.h, which src/main.c includes with a quoted
# include, so that the copy is found before the generated header. Built
# against a zp5 installed from this build tree with one generator, and
# checked: the first build; an edit of the adc range that fails the build
# (and the CHECK_AGAINST test), naming both files and zp5-update-tables,
# until that target brings the copy up to date, after which the firmware
# shows the new table; a comment edit that configures nothing; a generated
# table deleted by hand that comes back; clean, which leaves no file in the
# tables' folders. With a toolchain file (a cross build whose packages are
# looked for in the target's tree alone), the README's cross line in place
# of the block's find_package, and only the first build.
#
#   cmake -DBUILD_TREE=<zp5 build folder> -DPROJECT=<readme/> -DDOC=<README.md>
#         -DWORK=<scratch> -DGENERATOR=<generator> [-DMAKE_PROGRAM=<ninja>]
#         [-DC_COMPILER=<cc>] [-DTOOLCHAIN=<file>] -P run_readme.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/recipe_common.cmake")
require_vars(BUILD_TREE PROJECT DOC WORK GENERATOR)
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
set(source "${WORK}/source")
set(build "${WORK}/build")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_TREE}" --prefix "${prefix}"
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "cmake --install ${BUILD_TREE} --prefix ${prefix} failed:\n${err}")
endif()

# The README's block, and its cross line.
file(READ "${DOC}" readme)
string(FIND "${readme}" "\n## Build integration\n" section)
string(SUBSTRING "${readme}" ${section} -1 readme)
if(NOT readme MATCHES "\n```cmake\n([^`]*)```\n")
  message(FATAL_ERROR "${DOC}: no ```cmake block under \"Build integration\"")
endif()
set(block "${CMAKE_MATCH_1}")
if(TOOLCHAIN)
  if(NOT readme MATCHES "\n```cmake\n(find_package\\([^\n]*NO_CMAKE_FIND_ROOT_PATH\\))\n```\n")
    message(FATAL_ERROR "${DOC}: no find_package line for a cross build")
  endif()
  string(REGEX REPLACE "find_package\\([^\n]*\\)" "${CMAKE_MATCH_1}" block "${block}")
endif()
file(COPY "${PROJECT}/" DESTINATION "${source}")
file(WRITE "${source}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.19)
project(readme_firmware LANGUAGES C)
enable_testing()
add_executable(firmware src/main.c)
${block}")
# The committed copy, current: made by the installed zp5 from the configuration.
file(MAKE_DIRECTORY "${WORK}/copy")
file(COPY_FILE "${source}/tables/adc/zp5.ini" "${WORK}/copy/zp5.ini")
execute_process(COMMAND "${prefix}/bin/zp5" WORKING_DIRECTORY "${WORK}/copy")
file(COPY_FILE "${WORK}/copy/adc_table.h" "${source}/src/adc_table.h")

set(configure "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}")
if(MAKE_PROGRAM)
  list(APPEND configure "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
if(C_COMPILER AND NOT TOOLCHAIN)
  list(APPEND configure "-DCMAKE_C_COMPILER=${C_COMPILER}")
endif()
if(TOOLCHAIN)
  list(APPEND configure "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
# A multi-config generator builds its first configuration by default.
set(config_args "")
set(firmware "${build}/firmware")
if(GENERATOR MATCHES "Multi-Config")
  set(config_args -C Debug)
  set(firmware "${build}/Debug/firmware")
endif()
run(${configure})
check("${GENERATOR}: the README's example configures" status STREQUAL 0)
run("${CMAKE_COMMAND}" --build "${build}")
check("${GENERATOR}: the first build generates both tables" status STREQUAL 0 AND runs EQUAL 2)
if(TOOLCHAIN)
  file(READ "${firmware}" head LIMIT 20 HEX)
  check("cross: the README's line finds the host's zp5; the firmware is an ELF for aarch64"
        head MATCHES "^7f454c46.*b700$")
  if(failures GREATER 0)
    message(FATAL_ERROR "${failures} checks of the README's cross example failed")
  endif()
  return()
endif()

function(firmware_says var)
  execute_process(COMMAND "${firmware}" OUTPUT_VARIABLE out)
  string(STRIP "${out}" out)
  set(${var} "${out}" PARENT_SCOPE)
endfunction()
firmware_says(says)
check("the firmware prints \"adc 100 pwm 100\"" says STREQUAL "adc 100 pwm 100")

# A changed range: the copy src/main.c includes is stale now.
set(adc_ini "${source}/tables/adc/zp5.ini")
file(READ "${adc_ini}" adc_text)
pause_for_timestamps()
string(REPLACE "maxZP5=200" "maxZP5=100" adc_changed "${adc_text}")
file(WRITE "${adc_ini}" "${adc_changed}")
run("${CMAKE_COMMAND}" --build "${build}")
string(FIND "${output}" "${source}/src/adc_table.h is not what ${adc_ini} generates now" names_at)
string(FIND "${output}" "bring it up to date with 'cmake --build ${build} --target zp5-update-tables'"
       update_at)
check("maxZP5 changed: the build fails, naming src/adc_table.h, tables/adc/zp5.ini and zp5-update-tables"
      NOT status STREQUAL 0 AND names_at GREATER_EQUAL 0 AND update_at GREATER names_at)
firmware_says(says)
check("the firmware was not built against the stale copy" says STREQUAL "adc 100 pwm 100")
run(ctest --test-dir "${build}" ${config_args} --output-on-failure)
check("the CHECK_AGAINST test fails too, naming zp5-update-tables"
      NOT status STREQUAL 0 AND flat MATCHES "--target zp5-update-tables")
run("${CMAKE_COMMAND}" --build "${build}" --target zp5-update-tables)
run("${CMAKE_COMMAND}" --build "${build}")
firmware_says(says)
check("after zp5-update-tables: the build passes, the firmware prints \"adc 50 pwm 100\""
      status STREQUAL 0 AND says STREQUAL "adc 50 pwm 100")

# A comment edit: the adc step runs again, alone, and nothing configures.
pause_for_timestamps()
file(APPEND "${adc_ini}" "; a comment\n")
run("${CMAKE_COMMAND}" --build "${build}")
check("a comment edit: one step runs, nothing configures"
      status STREQUAL 0 AND runs EQUAL 1 AND NOT output MATCHES "Configuring done")

# A generated table deleted by hand comes back.
file(GLOB_RECURSE pwm_table "${build}/zp5-tables/*/pwm_table.c")
file(REMOVE ${pwm_table})
run("${CMAKE_COMMAND}" --build "${build}")
check("a generated table deleted by hand comes back at the next build"
      status STREQUAL 0 AND runs EQUAL 1 AND EXISTS "${pwm_table}")

run("${CMAKE_COMMAND}" --build "${build}" --target clean)
file(GLOB_RECURSE left LIST_DIRECTORIES false "${build}/zp5-tables/*")
check("clean: no file left under zp5-tables/ (${left})" status STREQUAL 0 AND NOT left)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} checks of the README's example failed")
endif()
