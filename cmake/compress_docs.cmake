# CPack pre-build script: gzip -9n the manual pages and the changelog that the
# install rules put into the staging tree, as Debian packages carry them.
# -n leaves the name and time out of the header, so the package stays
# reproducible. Paths are relative to the packaging prefix.

find_program(ZP5_GZIP gzip REQUIRED)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(compressed 0)
set(wanted ${CPACK_ZP5_MAN_PAGES} "${CPACK_ZP5_CHANGELOG}")
foreach(relative IN LISTS wanted)
  foreach(file IN LISTS staged)
    if(file MATCHES "/${relative}$")
      execute_process(COMMAND "${ZP5_GZIP}" -9nf "${file}" RESULT_VARIABLE rc)
      if(NOT rc STREQUAL "0")
        message(FATAL_ERROR "gzip -9n ${file} failed")
      endif()
      math(EXPR compressed "${compressed} + 1")
    endif()
  endforeach()
endforeach()
list(LENGTH wanted expected)
if(NOT compressed EQUAL expected)
  message(FATAL_ERROR "expected the manual pages and the changelog (${wanted}) in "
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}, compressed ${compressed} files")
endif()
