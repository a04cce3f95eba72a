# make_codes_js.cmake: writes the playground's codes.js, which holds the
# FINDINGS section of zp5-check's manual page (roff source) as a JavaScript
# string: the page's list of codes explains each one with its paragraph.
#
#   cmake -DMAN=<man/zp5-check.1> -DOUT=<codes.js> -P make_codes_js.cmake

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/js_string.cmake")

file(READ "${MAN}" man)
string(FIND "${man}" "\n.SH FINDINGS\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${MAN} has no FINDINGS section")
endif()
string(SUBSTRING "${man}" ${start} -1 text)
string(SUBSTRING "${text}" 1 -1 text)
string(FIND "${text}" "\n.SH " end)
string(SUBSTRING "${text}" 0 ${end} text)
zp5_js_string(text "${text}")
file(WRITE "${OUT}" "// Made by make_codes_js.cmake from man/zp5-check.1.\n\"use strict\";\n"
  "const ZP5_CHECK_FINDINGS = \"${text}\";\n")
