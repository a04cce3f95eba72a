# check_case.cmake: runs zp5-check on one end-to-end case folder, laid out as
# run_case.cmake lays it out, and holds its prediction to what the case
# expects of zp5 itself:
#
#   cmake -DEXE=<zp5-check> [-DEMU=<emulator;args>] -DCASE=<case folder>
#         -DWORK=<scratch dir> [-DCRLF=ON] -P check_case.cmake
#
# - the predicted exit status and the messages on each stream equal the
#   case's `status`, `stdout` and `stderr`;
# - the codes zp5-check finds are those listed in the case's `check-codes`
#   (one a line; absent: none, so that a correct configuration checks
#   clean), and its status is 1 exactly when one is an error or a warning;
# - the folder is left exactly as it was: zp5-check only reads.
# A case with a `check-skip` file (its one line says why) is skipped: what
# it shows cannot be foreseen without writing.
# A case whose zp5.ini cannot be read (missing, a folder) must give status 2
# and a message naming the file.

cmake_minimum_required(VERSION 3.25)

string(REGEX REPLACE "[/\\]+$" "" CASE "${CASE}")
string(REGEX REPLACE "[/\\]+$" "" WORK "${WORK}")
get_filename_component(case_name "${CASE}" NAME)

# Every entry under the folder with its kind and content.
function(check_snapshot out_var)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${WORK}" "${WORK}/*")
  list(SORT entries)
  set(text "")
  foreach(rel IN LISTS entries)
    if(IS_SYMLINK "${WORK}/${rel}")
      file(READ_SYMLINK "${WORK}/${rel}" target)
      string(APPEND text "${rel} -> ${target}\n")
    elseif(IS_DIRECTORY "${WORK}/${rel}")
      string(APPEND text "${rel}/\n")
    else()
      file(SHA256 "${WORK}/${rel}" hash)
      string(APPEND text "${rel} ${hash}\n")
    endif()
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

if(EXISTS "${CASE}/check-skip")
  file(STRINGS "${CASE}/check-skip" reason LIMIT_COUNT 1)
  message("E2E-SKIP: ${case_name}: ${reason}")
  return()
endif()

file(REMOVE_RECURSE "${WORK}" "${WORK}.probe")
include("${CMAKE_CURRENT_LIST_DIR}/lay_out_case.cmake")
if(NOT e2e_skip_reason STREQUAL "")
  message("E2E-SKIP: ${case_name}: ${e2e_skip_reason}")
  return()
endif()
check_snapshot(before)

set(ENV{LC_ALL} "C.UTF-8")
execute_process(COMMAND ${EMU} "${EXE}" --format=json zp5.ini
  WORKING_DIRECTORY "${WORK}"
  OUTPUT_VARIABLE json ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 20)

set(failures "")
check_snapshot(after)
if(NOT before STREQUAL after)
  string(APPEND failures "  - the folder changed:\n${before}  now:\n${after}")
endif()

file(READ "${CASE}/status" want_status)
string(STRIP "${want_status}" want_status)
if(json STREQUAL "")
  # Unreadable: zp5 could not open it either.
  if(NOT rc EQUAL 2 OR NOT errors MATCHES "zp5-check: cannot read 'zp5.ini': "
     OR NOT want_status EQUAL 1)
    string(APPEND failures "  - no report: status ${rc}, stderr '${errors}'\n")
  endif()
else()
  string(JSON status GET "${json}" prediction status)
  if(NOT status EQUAL want_status)
    string(APPEND failures "  - predicted status ${status}, zp5 gives ${want_status}\n")
  endif()
  foreach(stream stdout stderr)
    set(want "")
    if(EXISTS "${CASE}/${stream}")
      file(READ "${CASE}/${stream}" want)
    endif()
    set(got "")
    string(JSON count LENGTH "${json}" prediction messages)
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        string(JSON on GET "${json}" prediction messages ${i} stream)
        if(on STREQUAL stream)
          string(JSON text GET "${json}" prediction messages ${i} text)
          string(APPEND got "${text}")
        endif()
      endforeach()
    endif()
    # file(READ) gives a CR LF as LF: line ends are compared as LF here
    # (the in-memory agreement test holds every byte).
    string(REPLACE "\r" "" want "${want}")
    string(REPLACE "\r" "" got "${got}")
    if(NOT got STREQUAL want)
      string(APPEND failures "  - predicted ${stream} '${got}', zp5 writes '${want}'\n")
    endif()
  endforeach()
  # The codes found, against the case's list.
  set(found "")
  set(want_rc 0)  # notes alone leave the status 0
  string(JSON count LENGTH "${json}" diagnostics)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON code GET "${json}" diagnostics ${i} code)
      string(JSON severity GET "${json}" diagnostics ${i} severity)
      list(APPEND found "${code}")
      if(NOT severity STREQUAL "note")
        set(want_rc 1)
      endif()
    endforeach()
  endif()
  if(NOT rc EQUAL want_rc)
    string(APPEND failures "  - zp5-check's status is ${rc}, its findings call for ${want_rc}\n")
  endif()
  list(REMOVE_DUPLICATES found)
  list(SORT found)
  set(want_codes "")
  if(EXISTS "${CASE}/check-codes")
    file(STRINGS "${CASE}/check-codes" want_codes REGEX "[a-z]")
    list(SORT want_codes)
  endif()
  if(NOT found STREQUAL want_codes)
    string(APPEND failures "  - codes found: '${found}', expected: '${want_codes}'\n")
  endif()
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "zp5-check on e2e case '${case_name}':\n${failures}${json}")
endif()
message(STATUS "zp5-check on e2e case '${case_name}' agrees")
