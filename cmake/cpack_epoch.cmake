# CPack project configuration (CPACK_PROJECT_CONFIG_FILE), read by cpack for
# each generator before it packs: sets SOURCE_DATE_EPOCH, which CPack gives
# every member of the package as its time, unless it is exported already.
# It is the last commit's time where the source folder is the top of a git
# checkout (not a tarball unpacked inside another checkout), else the fixed
# release date of reproducible.cmake.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
set(epoch "${CPACK_ZP5_RELEASE_EPOCH}")
if(CPACK_ZP5_GIT)
  execute_process(COMMAND "${CPACK_ZP5_GIT}" rev-parse --show-toplevel
                  WORKING_DIRECTORY "${CPACK_ZP5_SOURCE_DIR}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE top ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(source "${CPACK_ZP5_SOURCE_DIR}" REALPATH)
  if(rc STREQUAL "0")
    get_filename_component(top "${top}" REALPATH)
  endif()
  if(rc STREQUAL "0" AND top STREQUAL source)
    execute_process(COMMAND "${CPACK_ZP5_GIT}" log -1 --format=%ct
                    WORKING_DIRECTORY "${CPACK_ZP5_SOURCE_DIR}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE commit_epoch ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(rc STREQUAL "0" AND commit_epoch MATCHES "^[0-9]+$")
      set(epoch "${commit_epoch}")
    endif()
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
