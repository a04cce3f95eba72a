# out_name_agrees.cmake: the CMake package reads a configuration's output
# name when CMake configures, before any zp5 exists in a vendored build, so
# its reader (_zp5_read_out_name in Zp5AddTable.cmake) must give the name
# zp5 itself uses. Over every e2e case that its zp5.ini alone decides and
# over the configurations zp5_name_cases (tests/repro/name_cases.cpp) writes (CR LF, Ctrl-Z, a byte order
# mark, long lines and names, no final line break, odd and hostile names),
# each in a folder of its own:
# - a name the reader gives: zp5, run as zp5_add_table runs it (the name's
#   folder made first), writes exactly that file and no other;
# - a name refused because zp5 would write no file: zp5 writes none;
# - a name refused because it leads outside the folder, or holds text a
#   build could read as more than a name: only where the case is marked so
#   (zp5 is not run on those).
#
# zp5-check --out-name, which the package asks where zp5-check is installed
# and whose reader the recipes' build step (zp5-check --build-table) uses,
# must give the same: the same name wherever the package takes one, and
# status 1 wherever zp5 writes no file.
#
#   cmake -DZP5=<zp5> -DZP5_CHECK=<zp5-check> -DPACKAGE=<Zp5AddTable.cmake>
#         -DNAME_CASES=<zp5_name_cases> -DE2E=<tests/e2e/cases> -DWORK=<scratch>
#         -P out_name_agrees.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../support/require_vars.cmake")
require_vars(ZP5 ZP5_CHECK PACKAGE NAME_CASES E2E WORK)
include("${PACKAGE}")
file(REMOVE_RECURSE "${WORK}")
set(CASES "${WORK}/configurations")
execute_process(COMMAND "${NAME_CASES}" "${CASES}" RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${NAME_CASES} ${CASES} failed (status ${status})")
endif()

# e2e cases whose output name leads outside on purpose.
set(e2e_outside write-error-dev-full output-is-dot-dot)

set(failures 0)
set(agreed 0)
set(no_file 0)
set(outside 0)
macro(fail what)
  message(SEND_ERROR "FAILED: ${what}")
  math(EXPR failures "${failures} + 1")
endmacro()

# The files zp5 leaves in `dir` besides zp5.ini, as a list of relative names.
function(files_made dir var)
  file(GLOB_RECURSE made LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*")
  list(REMOVE_ITEM made zp5.ini)
  set(${var} "${made}" PARENT_SCOPE)
endfunction()

# Checks one configuration; `marked` is ON when it leads outside on purpose
# and `expected` is the name the case says zp5 writes ("" for none known).
function(check_case id config marked expected)
  _zp5_read_out_name("${config}" name line refused)
  set(dir "${WORK}/runs/${id}")
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${config}" "${dir}/zp5.ini")
  file(CHMOD "${dir}/zp5.ini" PERMISSIONS OWNER_READ OWNER_WRITE)
  execute_process(COMMAND "${ZP5_CHECK}" --out-name "${config}" RESULT_VARIABLE asked_status
                  OUTPUT_VARIABLE asked ERROR_VARIABLE asked_why)
  string(REGEX REPLACE "\n$" "" asked "${asked}")
  if(refused MATCHES "would write no")
    if(NOT asked_status STREQUAL "1" OR NOT asked STREQUAL "")
      fail("${id}: refused (${refused}), but zp5-check --out-name (status ${asked_status}) "
           "gives \"${asked}\"")
    endif()
    execute_process(COMMAND "${ZP5}" WORKING_DIRECTORY "${dir}" OUTPUT_QUIET ERROR_QUIET)
    files_made("${dir}" made)
    if(made)
      fail("${id}: refused (${refused}), but zp5 wrote ${made}")
    endif()
    math(EXPR count "${no_file} + 1")
    set(no_file ${count} PARENT_SCOPE)
  elseif(NOT refused STREQUAL "")
    if(NOT marked)
      fail("${id}: refused as leading outside (${refused}), but the case does not")
    endif()
    math(EXPR count "${outside} + 1")
    set(outside ${count} PARENT_SCOPE)
  else()
    if(marked)
      fail("${id}: leads outside on purpose, but the reader gives the name \"${name}\"")
    endif()
    get_filename_component(file "${dir}/${name}" ABSOLUTE)
    file(RELATIVE_PATH plain "${dir}" "${file}")
    get_filename_component(folder "${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    execute_process(COMMAND "${ZP5}" WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status
                    OUTPUT_QUIET ERROR_QUIET)
    files_made("${dir}" made)
    if(NOT made STREQUAL plain)
      fail("${id}: the reader gives \"${name}\" (line ${line}), zp5 (status ${status}) wrote "
           "\"${made}\"")
    elseif(NOT expected STREQUAL "" AND NOT expected STREQUAL name)
      fail("${id}: the reader gives \"${name}\", the case expects \"${expected}\"")
    endif()
    if(NOT asked_status STREQUAL "0" OR NOT asked STREQUAL name)
      fail("${id}: the package reads \"${name}\", zp5-check --out-name (status "
           "${asked_status}) \"${asked}\" ${asked_why}")
    endif()
    math(EXPR count "${agreed} + 1")
    set(agreed ${count} PARENT_SCOPE)
  endif()
  foreach(var failures)
    set(${var} "${${var}}" PARENT_SCOPE)
  endforeach()
endfunction()

# The e2e cases, but for those whose outcome their setup decides.
file(GLOB cases LIST_DIRECTORIES true "${E2E}/*")
foreach(case IN LISTS cases)
  get_filename_component(id "${case}" NAME)
  if(NOT EXISTS "${case}/zp5.ini" OR EXISTS "${case}/setup.cmake")
    continue()
  endif()
  set(expected "")
  if(EXISTS "${case}/outname")
    file(READ "${case}/outname" expected)
    string(REGEX REPLACE "\n$" "" expected "${expected}")
  endif()
  set(marked OFF)
  if(id IN_LIST e2e_outside)
    set(marked ON)
  endif()
  check_case("e2e-${id}" "${case}/zp5.ini" ${marked} "${expected}")
endforeach()

file(STRINGS "${CASES}/cases.txt" lines)
foreach(entry IN LISTS lines)
  string(REPLACE " " ";" entry "${entry}")
  list(GET entry 0 id)
  list(GET entry 1 kind)
  set(marked OFF)
  if(kind STREQUAL "outside")
    set(marked ON)
  endif()
  check_case("case-${id}" "${CASES}/${id}/zp5.ini" ${marked} "")
endforeach()

message(STATUS "names as zp5 writes them: ${agreed}; refused, zp5 writes no file: ${no_file}; "
               "refused as leading outside: ${outside}")
# The cases must reach every outcome, or the test shows less than it says.
if(agreed EQUAL 0 OR no_file EQUAL 0 OR outside EQUAL 0)
  fail("some outcome was never reached")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} output names read unlike zp5")
endif()
