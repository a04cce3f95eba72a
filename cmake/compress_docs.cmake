# CPack pre-build script: gzip -9n the manual page and the changelog that the
# install rules put into the staging tree, as Debian packages carry them.
# -n leaves the name and time out of the header, so the package stays
# reproducible. Paths are relative to the packaging prefix.

find_program(ZP5_GZIP gzip REQUIRED)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(compressed 0)
foreach(relative IN ITEMS "${CPACK_ZP5_MAN_PAGE}" "${CPACK_ZP5_CHANGELOG}")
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
if(NOT compressed EQUAL 2)
  message(FATAL_ERROR "expected the manual page and the changelog in "
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}, compressed ${compressed} files")
endif()
