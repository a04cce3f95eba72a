# Where `cmake --install` puts zp5 (GNU layout under CMAKE_INSTALL_PREFIX),
# and the Debian package CPack builds from the same rules.
#
#   bin/zp5
#   share/man/man1/zp5.1
#   share/doc/zp5/{README.md,copyright,changelog}
#   share/doc/zp5/examples/<name>/{zp5.ini,<output>.expected.<ext>}
#
# A plain install keeps the manual page and the changelog uncompressed, as
# distribution packagers prefer; the .deb gets them gzip-compressed.
include(GNUInstallDirs)

install(TARGETS zp5 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/zp5.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md packaging/copyright packaging/changelog
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Only the configurations and their expected outputs: a table generated in
# the source tree is not part of the example.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "zp5.ini" PATTERN "*.expected.*")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zp5)
set(CPACK_PACKAGE_VENDOR "zp5 maintainers")
set(CPACK_PACKAGE_CONTACT "zp5 maintainers <maintainers@users.noreply.c-seed-7076a311.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "generator of 8-bit linear lookup tables as C source")
# The package's long description, in lines that Debian tools show as they are.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "zp5 reads zp5.ini in the current directory and writes one C source file:"
  "text lines copied from the configuration, a two-line header comment and a"
  "table of 256 eight-bit entries spread linearly between two numbers, each"
  "row carrying the exact value it was rounded from."
  ""
  "It is meant for firmware and driver builds: PWM duty tables, ramps, scaled"
  "sensor steps. The same configuration gives the same bytes on every host.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Compresses the manual page and the changelog in CPack's staging tree.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/compress_docs.cmake")
set(CPACK_ZP5_MAN_PAGE "${CMAKE_INSTALL_MANDIR}/man1/zp5.1")
set(CPACK_ZP5_CHANGELOG "${CMAKE_INSTALL_DOCDIR}/changelog")
include(CPack)
