# Release files that are the same bytes whoever builds them, wherever:
# included by install.cmake, after the targets exist.
#
# - No build path in a shipped file: the compilers write the source and
#   build folders under fixed names (debug info, __FILE__).
# - No build time in zp5.exe: the linker leaves the PE time stamp at 0.
# - The time of every member of the .deb, .tar.gz and .zip comes from
#   SOURCE_DATE_EPOCH: as exported, else the last commit's time where the
#   source is a git checkout of its own, else ZP5_RELEASE_EPOCH below.
#   CPack reads it from cpack_epoch.cmake when it runs, so a new commit
#   needs no new configure.
# - Folders get the same permissions whatever the umask.

# The date of the newest entry of packaging/changelog, as seconds since
# 1970 (date -d "<date>" +%s); the package check compares the two.
set(ZP5_RELEASE_EPOCH 1797745392)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  foreach(target zp5 zp5_core)
    # The build folder may lie inside the source folder: it comes last, and
    # the last matching map is the one applied.
    target_compile_options(${target} PRIVATE
      "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=/usr/src/zp5"
      "-ffile-prefix-map=${PROJECT_BINARY_DIR}=/usr/src/zp5/build")
  endforeach()
endif()
if(MINGW)
  target_link_options(zp5 PRIVATE -Wl,--no-insert-timestamp)
endif()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

find_package(Git QUIET)
set(CPACK_ZP5_GIT "${GIT_EXECUTABLE}")
set(CPACK_ZP5_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_ZP5_RELEASE_EPOCH "${ZP5_RELEASE_EPOCH}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/cpack_epoch.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/normalize_archives.cmake")
