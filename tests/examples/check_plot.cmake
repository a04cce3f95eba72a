# check_plot.cmake: runs zp5-check on one folder of examples/: the example
# checks clean (status 0, nothing printed) and its committed plot is the one
# zp5-check draws now.
#
#   cmake -DEXE=<zp5-check> [-DEMU=<emulator;args>] -DEXAMPLE=<examples/name>
#         -DWORK=<scratch dir> -P check_plot.cmake

cmake_minimum_required(VERSION 3.25)

get_filename_component(name "${EXAMPLE}" NAME)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${EMU} "${EXE}" "--svg=${WORK}/${name}.svg" "${EXAMPLE}/zp5.ini"
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "zp5-check on examples/${name} does not check clean: status ${rc}\n${out}${err}")
endif()
file(READ "${WORK}/${name}.svg" drawn)
file(READ "${EXAMPLE}/${name}.svg" committed)
if(NOT drawn STREQUAL committed)
  message(FATAL_ERROR "examples/${name}/${name}.svg is not the plot zp5-check draws "
    "(${WORK}/${name}.svg); redraw it:\n"
    "  zp5-check --svg=examples/${name}/${name}.svg examples/${name}/zp5.ini")
endif()
