# nlohmann/json (Debian's nlohmann-json3-dev, header-only), which the
# language server and the JSON writers use. The compilers get a folder of the
# build tree that holds only a copy of its nlohmann/ folder: handing them
# /usr/include itself would put the build machine's C library headers before
# a cross compiler's own (mingw's break), and the cross toolchains' find root
# keeps find_package from seeing the host's package at all.
#
#   target_link_libraries(<target> PRIVATE zp5::nlohmann_json)
find_path(ZP5_NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp
  PATHS /usr/include /usr/local/include
  NO_CMAKE_FIND_ROOT_PATH
  DOC "The folder holding nlohmann/json.hpp (Debian's nlohmann-json3-dev)")
if(NOT EXISTS "${ZP5_NLOHMANN_JSON_INCLUDE_DIR}/nlohmann/json.hpp")
  message(FATAL_ERROR "nlohmann/json.hpp not found (ZP5_NLOHMANN_JSON_INCLUDE_DIR is "
    "\"${ZP5_NLOHMANN_JSON_INCLUDE_DIR}\"): install Debian's nlohmann-json3-dev, or set "
    "ZP5_NLOHMANN_JSON_INCLUDE_DIR to the folder that holds nlohmann/json.hpp")
endif()

# file(COPY) keeps the files' times, so a new configure rebuilds nothing.
set(zp5_nlohmann_json_dir "${CMAKE_BINARY_DIR}/nlohmann_json/include")
file(COPY "${ZP5_NLOHMANN_JSON_INCLUDE_DIR}/nlohmann" DESTINATION "${zp5_nlohmann_json_dir}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${ZP5_NLOHMANN_JSON_INCLUDE_DIR}/nlohmann/json.hpp")

add_library(zp5_nlohmann_json INTERFACE)
add_library(zp5::nlohmann_json ALIAS zp5_nlohmann_json)
target_include_directories(zp5_nlohmann_json SYSTEM INTERFACE "${zp5_nlohmann_json_dir}")
