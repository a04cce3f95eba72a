# CPack post-build script: packs the .tar.gz and .zip archives CPack made
# again, the same bytes from every build of one commit. CPack takes the
# members in the order the file system lists them, gzip stamps its header
# with the current time, and zip keeps DOS times in the builder's time zone.
# Here the members come in name order, every time is SOURCE_DATE_EPOCH
# (cpack_epoch.cmake sets it), the .tar.gz has owner and group 0 and a gzip
# header without time, and the zip (deterministic_zip.py, with Python 3)
# has its times in UTC and no owners or further times in extra fields. The .deb
# needs none of this: CPack sorts its members and times them by
# SOURCE_DATE_EPOCH already.

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.(tar\\.gz|zip)$")
    continue()
  endif()
  set(unpacked "${CPACK_TOPLEVEL_DIRECTORY}/zp5-normalize")
  file(REMOVE_RECURSE "${unpacked}")
  file(MAKE_DIRECTORY "${unpacked}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${package}"
                  WORKING_DIRECTORY "${unpacked}" RESULT_VARIABLE rc)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "cannot unpack ${package} to pack it again")
  endif()
  file(REMOVE "${package}")
  if(package MATCHES "\\.tar\\.gz$")
    find_program(ZP5_TAR tar REQUIRED)
    find_program(ZP5_GZIP gzip REQUIRED)
    file(GLOB top RELATIVE "${unpacked}" "${unpacked}/*")
    execute_process(
      COMMAND "${ZP5_TAR}" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
              "--mtime=@$ENV{SOURCE_DATE_EPOCH}" -cf - ${top}
      COMMAND "${ZP5_GZIP}" -9n
      WORKING_DIRECTORY "${unpacked}" OUTPUT_FILE "${package}" RESULTS_VARIABLE rc)
    string(REPLACE ";" "" rc "${rc}")
    string(REGEX REPLACE "^00$" "0" rc "${rc}")
  else()
    find_program(ZP5_PYTHON python3 REQUIRED)
    execute_process(
      COMMAND "${ZP5_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/deterministic_zip.py"
              "${package}" "${unpacked}" "$ENV{SOURCE_DATE_EPOCH}"
      RESULT_VARIABLE rc)
  endif()
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "packing ${package} again failed")
  endif()
  file(REMOVE_RECURSE "${unpacked}")
endforeach()
