# Where `cmake --install` puts zp5 (GNU layout under CMAKE_INSTALL_PREFIX),
# and the packages CPack builds from the same rules: the .deb, the Linux
# archive (ZP5_LINUX_ARCHIVE) and the Windows ZIP, each reproducible
# (reproducible.cmake).
#
#   bin/zp5, bin/zp5-check
#   share/man/man1/{zp5.1,zp5-check.1}
#   share/doc/zp5/{README.md,copyright,changelog}  (copyright holds the licence)
#   share/doc/zp5/zp5-check.html  (where mandoc is installed: the language server links to it)
#   share/doc/zp5/docs/build-integration.md  (where the README's links find it)
#   share/doc/zp5/examples/<name>/{zp5.ini,README.md,<name>.svg,<output>.expected.<ext>,...}
#   share/cmake/zp5/  the CMake package: zp5::zp5 and zp5_add_table
#
# A plain install keeps the manual page and the changelog uncompressed, as
# distribution packagers prefer; the .deb gets them gzip-compressed. A
# Windows build lays out the ZIP archive instead: zp5.exe, README.md,
# LICENSE and the manual pages as zp5.html and zp5-check.html at the top,
# examples/, docs/ and cmake/ beside them; its examples' expected outputs have
# CR LF line ends, as zp5.exe writes them. The Linux archive is the plain install
# with LICENSE beside the README and a statically linked zp5 and zp5-check,
# which run on any Linux of their processor, whatever its C library.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include("${CMAKE_CURRENT_LIST_DIR}/reproducible.cmake")

if(ZP5_LINUX_ARCHIVE)
  target_link_options(zp5 PRIVATE -static)
  target_link_options(zp5-check PRIVATE -static)
endif()

if(WIN32)
  set(zp5_bin_dir .)
  set(zp5_doc_dir .)
  set(zp5_cmake_dir cmake)
else()
  set(zp5_bin_dir "${CMAKE_INSTALL_BINDIR}")
  set(zp5_doc_dir "${CMAKE_INSTALL_DOCDIR}")
  set(zp5_cmake_dir "${CMAKE_INSTALL_DATADIR}/cmake/zp5")
endif()

install(TARGETS zp5 zp5-check EXPORT zp5-targets RUNTIME DESTINATION "${zp5_bin_dir}")
install(FILES README.md DESTINATION "${zp5_doc_dir}")
install(FILES docs/build-integration.md DESTINATION "${zp5_doc_dir}/docs")
set(zp5_man_pages zp5 zp5-check)
# The manual pages as HTML (manual_html.cmake: each finding's entry anchored
# by its code), for readers without man and for the language server, whose
# diagnostics link to zp5-check.html#CODE beside zp5-check or under
# share/doc/zp5. The Windows archive needs mandoc; elsewhere the HTML page is
# made where mandoc is installed.
find_program(ZP5_MANDOC mandoc)
if(WIN32 AND NOT ZP5_MANDOC)
  message(FATAL_ERROR "mandoc is needed for the manual pages in the Windows archive "
    "(apt-get install mandoc)")
endif()
if(WIN32)
  set(zp5_html_names ${zp5_man_pages})
else()
  set(zp5_html_names zp5-check)
endif()
set(zp5_html_pages "")
if(ZP5_MANDOC)
  foreach(page IN LISTS zp5_html_names)
    set(html "${PROJECT_BINARY_DIR}/${page}.html")
    add_custom_command(OUTPUT "${html}"
      COMMAND "${CMAKE_COMMAND}" "-DMANDOC=${ZP5_MANDOC}" "-DPAGE=${PROJECT_SOURCE_DIR}/man/${page}.1"
              "-DOUT=${html}" -P "${PROJECT_SOURCE_DIR}/cmake/manual_html.cmake"
      DEPENDS "${PROJECT_SOURCE_DIR}/man/${page}.1" "${PROJECT_SOURCE_DIR}/cmake/manual_html.cmake"
      COMMENT "mandoc: man/${page}.1 as ${page}.html")
    list(APPEND zp5_html_pages "${html}")
  endforeach()
  add_custom_target(zp5_manual_html ALL DEPENDS ${zp5_html_pages})
endif()
if(WIN32)
  install(FILES LICENSE DESTINATION .)
  install(FILES ${zp5_html_pages} DESTINATION .)
else()
  list(TRANSFORM zp5_man_pages REPLACE "(.+)" "man/\\1.1" OUTPUT_VARIABLE zp5_man_files)
  install(FILES ${zp5_man_files} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES packaging/copyright packaging/changelog ${zp5_html_pages}
          DESTINATION "${zp5_doc_dir}")
  if(ZP5_LINUX_ARCHIVE)
    install(FILES LICENSE DESTINATION "${zp5_doc_dir}")
  endif()
endif()

# The examples without the tables generated in the source tree: each
# folder's files except the one its "OutFile=" line names. On Windows the
# expected outputs get CR LF line ends, as zp5.exe writes them, so that a
# plain comparison (fc /b) holds there.
file(GLOB zp5_example_configs "${PROJECT_SOURCE_DIR}/examples/*/zp5.ini")
foreach(config IN LISTS zp5_example_configs)
  get_filename_component(dir "${config}" DIRECTORY)
  get_filename_component(name "${dir}" NAME)
  file(STRINGS "${config}" out_line REGEX "^OutFile=" LIMIT_COUNT 1)
  string(REGEX REPLACE "^OutFile=" "" out_name "${out_line}")
  if(WIN32)
    install(DIRECTORY "${dir}/" DESTINATION "${zp5_doc_dir}/examples/${name}"
            PATTERN "${out_name}" EXCLUDE PATTERN "*.expected.*" EXCLUDE)
    file(GLOB expected_files "${dir}/*.expected.*")
    foreach(expected IN LISTS expected_files)
      get_filename_component(file_name "${expected}" NAME)
      file(READ "${expected}" text)
      string(REPLACE "\n" "\r\n" text "${text}")
      set(crlf "${PROJECT_BINARY_DIR}/examples-crlf/${name}/${file_name}")
      file(WRITE "${crlf}" "${text}")
      install(FILES "${crlf}" DESTINATION "${zp5_doc_dir}/examples/${name}")
    endforeach()
  else()
    install(DIRECTORY "${dir}/" DESTINATION "${zp5_doc_dir}/examples/${name}"
            PATTERN "${out_name}" EXCLUDE)
  endif()
endforeach()

# The CMake package. ZP5_CMAKE_MINIMUM is the oldest CMake whose commands
# Zp5AddTable.cmake and Zp5RunTable.cmake use (file(CHMOD) and sources on
# INTERFACE libraries came with 3.19); zp5-config.cmake checks it.
set(ZP5_CMAKE_MINIMUM 3.19)
configure_package_config_file(cmake/zp5-config.cmake.in
  "${PROJECT_BINARY_DIR}/zp5-config.cmake" INSTALL_DESTINATION "${zp5_cmake_dir}")
# zp5 runs on the build host, whatever the consumer targets: no check of the
# consumer's pointer size.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/zp5-config-version.cmake"
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES "${PROJECT_BINARY_DIR}/zp5-config.cmake" "${PROJECT_BINARY_DIR}/zp5-config-version.cmake"
        cmake/Zp5AddTable.cmake cmake/Zp5RunTable.cmake
        DESTINATION "${zp5_cmake_dir}")
install(EXPORT zp5-targets NAMESPACE zp5:: DESTINATION "${zp5_cmake_dir}")

set(CPACK_PACKAGE_NAME zp5)
set(CPACK_PACKAGE_VENDOR "The zp5 authors")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
# The archives: zp5-<version>-<processor>-windows.zip and
# zp5-<version>-<processor>-linux.tar.gz, their files under a folder of that
# name.
if(WIN32 OR ZP5_LINUX_ARCHIVE)
  if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME "${CMAKE_SYSTEM_PROCESSOR}-windows")
  else()
    set(CPACK_GENERATOR TGZ)
    set(CPACK_SYSTEM_NAME "${CMAKE_SYSTEM_PROCESSOR}-linux")
  endif()
  set(CPACK_PACKAGE_FILE_NAME "zp5-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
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
  "sensor steps. The same configuration gives the same bytes on every host."
  ""
  "zp5-check, beside it, reads a configuration the same way, predicts what zp5"
  "will write and reports the mistakes zp5 itself is silent about.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Compresses the manual pages and the changelog in CPack's staging tree.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/compress_docs.cmake")
list(TRANSFORM zp5_man_pages REPLACE "(.+)" "${CMAKE_INSTALL_MANDIR}/man1/\\1.1"
     OUTPUT_VARIABLE CPACK_ZP5_MAN_PAGES)
set(CPACK_ZP5_CHANGELOG "${CMAKE_INSTALL_DOCDIR}/changelog")
include(CPack)
