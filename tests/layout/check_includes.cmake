# check_includes.cmake: the source folders in build order. Each may include
# the headers of the folders before it, never of one after it:
#   src/ (zp5 and its core), src/check/ (the check library), src/lsp/ (the
#   language server), src/check_cli/ (the zp5-check program).
#
#   cmake -DSOURCES=<src/> -P check_includes.cmake

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../support/require_vars.cmake")
require_vars(SOURCES)

# Each folder, and the folders after it, whose headers it must not include
# (an include names a header by its folder: "check/check.h").
set(order core check lsp check_cli)
set(checked 0)
foreach(folder IN LISTS order)
  list(FIND order "${folder}" at)
  math(EXPR next "${at} + 1")
  set(later "")
  list(LENGTH order count)
  if(next LESS count)
    list(SUBLIST order ${next} -1 later)
  endif()
  if(folder STREQUAL "core")
    file(GLOB files "${SOURCES}/*.h" "${SOURCES}/*.cpp")
  else()
    file(GLOB files "${SOURCES}/${folder}/*.h" "${SOURCES}/${folder}/*.cpp")
  endif()
  if(NOT files)
    message(FATAL_ERROR "no sources in ${SOURCES}/${folder}: has the layout changed?")
  endif()
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" included "${line}")
      if(included IN_LIST later)
        file(RELATIVE_PATH shown "${SOURCES}/.." "${file}")
        message(FATAL_ERROR "${shown}: ${line}: src/${included}/ is built on top of this folder")
      endif()
    endforeach()
  endforeach()
endforeach()
message(STATUS "${checked} files include nothing of a folder built on top of theirs")
