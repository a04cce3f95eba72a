# run_export.cmake: the browser playground's "Export as a test" built
# against the zp5 package installed from this build tree: for each example,
# zp5 runs on its zp5.ini, the page's own export code (web/playground/src/
# export.js, under Node) packs the configuration, the output and a
# CMakeLists.txt into a tar file, which is unpacked, configured, built and
# tested: its CHECK_AGAINST test passes, and fails once the expected file
# differs.
#
#   cmake -DBUILD_TREE=<zp5 build folder> -DSOURCE=<source> -DNODE=<node>
#         -DWORK=<scratch> -P run_export.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../support/require_vars.cmake")
require_vars(BUILD_TREE SOURCE NODE WORK)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_TREE}" --prefix "${WORK}/prefix"
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "cmake --install failed:\n${err}")
endif()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
endfunction()

file(GLOB examples LIST_DIRECTORIES true "${SOURCE}/examples/*")
foreach(example IN LISTS examples)
  if(NOT EXISTS "${example}/zp5.ini")
    continue()
  endif()
  get_filename_component(name "${example}" NAME)
  set(run "${WORK}/${name}/run")
  file(MAKE_DIRECTORY "${run}")
  file(COPY "${example}/zp5.ini" DESTINATION "${run}")
  file(STRINGS "${run}/zp5.ini" out_line REGEX "^OutFile=" LIMIT_COUNT 1)
  string(REGEX REPLACE "^OutFile=" "" out_name "${out_line}")
  run("zp5 on ${name}" "${WORK}/prefix/bin/zp5" WORKING_DIRECTORY "${run}")
  run("the export of ${name}" "${NODE}" "${SOURCE}/web/tests/export_table.mjs" "${run}/zp5.ini"
      "${run}/${out_name}" "${out_name}" "${WORK}/${name}/zp5-table.tar")
  file(ARCHIVE_EXTRACT INPUT "${WORK}/${name}/zp5-table.tar" DESTINATION "${WORK}/${name}")
  set(table "${WORK}/${name}/zp5-table")
  run("configuring the export of ${name}" "${CMAKE_COMMAND}" -S "${table}" -B "${table}/build"
      "-DCMAKE_PREFIX_PATH=${WORK}/prefix")
  run("building the export of ${name}" "${CMAKE_COMMAND}" --build "${table}/build")
  run("the export's test of ${name}" "${CMAKE_CTEST_COMMAND}" --test-dir "${table}/build"
      --output-on-failure)
  # The check is real: a changed expected file fails it.
  file(GLOB expected "${table}/*.expected*")
  file(APPEND "${expected}" "/* changed */\n")
  execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${table}/build"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc STREQUAL "0")
    message(FATAL_ERROR "the export's test of ${name} passes with a changed expected file")
  endif()
  message(STATUS "ok: the export of ${name} builds and its test checks ${out_name}")
endforeach()
