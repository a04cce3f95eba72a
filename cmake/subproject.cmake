# zp5 carried by another project (add_subdirectory, or FetchContent from any
# folder): zp5::zp5 and zp5::zp5-check as the installed package names them,
# and zp5_add_table.
#
# zp5 runs on the build host. In a native build these are the zp5 and
# zp5-check of this tree. In a cross build (CMAKE_CROSSCOMPILING) the
# programs of this tree run on the target only, so the build host's come
# from ZP5_HOST_TOOLS, a folder holding prebuilt ones, or, without it, from a
# second build of this source for the host, made in <binary folder>/host
# with the host's default compilers (the toolchain file is not passed on)
# and the project's build type (Release when it has none), as part of the
# project's build.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(zp5::zp5 ALIAS zp5)
  add_executable(zp5::zp5-check ALIAS zp5-check)
elseif(ZP5_HOST_TOOLS)
  foreach(tool zp5 zp5-check)
    find_program(ZP5_HOST_${tool} ${tool} PATHS "${ZP5_HOST_TOOLS}" NO_DEFAULT_PATH
                 NO_CMAKE_FIND_ROOT_PATH)
    if(NOT ZP5_HOST_${tool})
      message(FATAL_ERROR "ZP5_HOST_TOOLS is ${ZP5_HOST_TOOLS}, which holds no ${tool}")
    endif()
    add_executable(zp5::${tool} IMPORTED GLOBAL)
    set_target_properties(zp5::${tool} PROPERTIES IMPORTED_LOCATION "${ZP5_HOST_${tool}}")
  endforeach()
else()
  include(ExternalProject)
  set(host_build "${PROJECT_BINARY_DIR}/host")
  set(host_suffix "${CMAKE_HOST_EXECUTABLE_SUFFIX}")
  set(host_build_type "${CMAKE_BUILD_TYPE}")
  if(host_build_type STREQUAL "")
    set(host_build_type Release)
  endif()
  ExternalProject_Add(zp5_host_tools
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${host_build}"
    PREFIX "${PROJECT_BINARY_DIR}/host-prefix"
    CMAKE_ARGS -DBUILD_TESTING=OFF "-DCMAKE_BUILD_TYPE=${host_build_type}"
    BUILD_COMMAND "${CMAKE_COMMAND}" --build "${host_build}" --target zp5 zp5-check
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS "${host_build}/zp5${host_suffix}" "${host_build}/zp5-check${host_suffix}"
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL ON)
  foreach(tool zp5 zp5-check)
    add_executable(zp5::${tool} IMPORTED GLOBAL)
    set_target_properties(zp5::${tool} PROPERTIES
      IMPORTED_LOCATION "${host_build}/${tool}${host_suffix}")
  endforeach()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/Zp5AddTable.cmake")
