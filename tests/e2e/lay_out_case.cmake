# lay_out_case.cmake: lays out the case folder CASE in the empty folder WORK,
# as run_case.cmake and check_case.cmake both run it: zp5.ini copied byte
# for byte and writable, then the case's setup.cmake with its helpers.
# Sets e2e_skip_reason (empty: the case runs here).

# Helpers for setup.cmake.
macro(e2e_skip reason)
  set(e2e_skip_reason "${reason}")
endmacro()

# Skips the case when this user can write files that lack write permission
# (root, or a file system that ignores the mode), since then a read-only
# zp5.ini shows nothing.  Probes a scratch file beside WORK with the shell
# (CMake's own file(APPEND) lifts the read-only mode by itself).  On Windows
# the read-only attribute holds for every user: nothing to probe.
function(e2e_skip_if_read_only_ignored)
  if(CMAKE_HOST_WIN32)
    return()
  endif()
  set(probe "${WORK}.probe")
  file(WRITE "${probe}" "probe\n")
  file(CHMOD "${probe}" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
  execute_process(COMMAND sh -c ": >> \"$1\"" sh "${probe}"
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  file(REMOVE "${probe}")
  if(rc EQUAL 0)
    set(e2e_skip_reason "this user can write read-only files (root?)" PARENT_SCOPE)
  endif()
endfunction()

file(MAKE_DIRECTORY "${WORK}")
if(EXISTS "${CASE}/zp5.ini")
  file(COPY_FILE "${CASE}/zp5.ini" "${WORK}/zp5.ini")
  # the copy keeps the source's mode; the program needs to open it for updating
  file(CHMOD "${WORK}/zp5.ini" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
set(e2e_skip_reason "")
if(EXISTS "${CASE}/setup.cmake")
  include("${CASE}/setup.cmake")
endif()
