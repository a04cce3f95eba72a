# run_vendored.cmake: builds vendored/, a project that carries zp5 in its
# tree (add_subdirectory or FetchContent from the source folder), and checks
# that zp5_add_table exists and generates both tables with the zp5 built
# there. With a toolchain file (a cross build) the firmware is the target's,
# while the tables come from zp5 built for the build host: by the package
# itself, and then, configured again with ZP5_HOST_TOOLS, from the prebuilt
# programs of HOST_TOOLS.
#
#   cmake -DSOURCE=<zp5 source> -DPROJECT=<vendored/> -DWORK=<scratch>
#         -DVENDORING=<add_subdirectory|FetchContent> [-DTOOLCHAIN=<file>
#         -DHOST_TOOLS=<folder of zp5 and zp5-check>] -P run_vendored.cmake
cmake_minimum_required(VERSION 3.25)

# The check macro of the recipes' tests.
include("${CMAKE_CURRENT_LIST_DIR}/recipe_common.cmake")
require_vars(SOURCE PROJECT WORK VENDORING)
file(REMOVE_RECURSE "${WORK}")
set(build "${WORK}/build")

set(configure "${CMAKE_COMMAND}" -S "${PROJECT}" -B "${build}" -G Ninja
    "-DZP5_SOURCE=${SOURCE}" "-DZP5_VENDORING=${VENDORING}"
    -DCMAKE_BUILD_TYPE=Debug)  # the quickest to compile; the tables are the same
if(TOOLCHAIN)
  list(APPEND configure "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
run(${configure})
check("${VENDORING}: the project configures, zp5_add_table known" status STREQUAL 0)
run("${CMAKE_COMMAND}" --build "${build}" --parallel 4)
set(pwm "${build}/zp5-tables/firmware/tables/pwm/table.c")
set(adc "${build}/zp5-tables/firmware/tables/adc/adc_table.h")
check("${VENDORING}: the build generates both tables"
      status STREQUAL 0 AND runs EQUAL 2 AND EXISTS "${pwm}" AND EXISTS "${adc}")

if(NOT TOOLCHAIN)
  execute_process(COMMAND "${build}/firmware" OUTPUT_VARIABLE says)
  check("${VENDORING}: the firmware prints \"pwm 100 adc 255\"" says STREQUAL "pwm 100 adc 255\n")
  run("${CMAKE_COMMAND}" --build "${build}")
  check("${VENDORING}: built again, nothing to do" status STREQUAL 0 AND runs EQUAL 0)
else()
  # The firmware is the target's; the rule ran the host's zp5.
  file(READ "${build}/firmware" head LIMIT 20 HEX)
  file(READ "${build}/build.ninja" rules)
  set(host_zp5 "${build}/third_party/zp5/host/zp5")
  check("cross: the firmware is an ELF for aarch64 (machine 0xb7)" head MATCHES "^7f454c46.*b700$")
  string(FIND "${rules}" "--zp5=${host_zp5} " uses_host)
  file(READ "${host_zp5}" host_head LIMIT 20 HEX)
  check("cross: the tables came from the host build of zp5, no aarch64 program"
        uses_host GREATER_EQUAL 0 AND host_head MATCHES "^7f454c46" AND NOT host_head MATCHES "b700$")
  run(${configure} "-DZP5_HOST_TOOLS=${HOST_TOOLS}")
  run("${CMAKE_COMMAND}" --build "${build}" --parallel 4)
  file(READ "${build}/build.ninja" rules)
  string(FIND "${rules}" "--zp5=${HOST_TOOLS}/zp5 " uses_prebuilt)
  check("cross with ZP5_HOST_TOOLS: the tables come from the prebuilt host programs"
        status STREQUAL 0 AND runs EQUAL 2 AND uses_prebuilt GREATER_EQUAL 0)
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} checks of the vendored zp5 failed")
endif()
