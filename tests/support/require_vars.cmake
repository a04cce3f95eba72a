# require_vars(<name>...): for the test scripts run with cmake -P. Stops the
# script, naming it, when one of the named variables, which its -D arguments
# set, is undefined or empty.
function(require_vars)
  cmake_path(GET CMAKE_SCRIPT_MODE_FILE FILENAME _require_vars_script)
  foreach(_require_vars_name IN LISTS ARGN)
    if(NOT DEFINED ${_require_vars_name} OR "${${_require_vars_name}}" STREQUAL "")
      message(FATAL_ERROR "${_require_vars_script}: -D${_require_vars_name}=... is required")
    endif()
  endforeach()
endfunction()
