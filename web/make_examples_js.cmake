# make_examples_js.cmake: writes the playground's examples.js, which holds the
# zp5.ini of each folder under examples/ as a JavaScript string, so that the
# page needs no fetch (it also opens from a local file).
#
#   cmake -DEXAMPLES=<examples folder> -DOUT=<examples.js> -P make_examples_js.cmake

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/js_string.cmake")

file(GLOB inis "${EXAMPLES}/*/zp5.ini")
list(SORT inis)
set(js "// Made by make_examples_js.cmake from examples/*/zp5.ini.\n\"use strict\";\n")
string(APPEND js "const ZP5_EXAMPLES = {\n")
foreach(ini IN LISTS inis)
  get_filename_component(dir "${ini}" DIRECTORY)
  get_filename_component(name "${dir}" NAME)
  file(READ "${ini}" text)
  zp5_js_string(text "${text}")
  string(APPEND js "  \"${name}\": \"${text}\",\n")
endforeach()
string(APPEND js "};\n")
file(WRITE "${OUT}" "${js}")
