# zp5_add_table(<target> <config> [CHECK_AGAINST <file>])
#
# Generates a table with zp5 at build time and makes it part of <target>:
#
#   find_package(zp5 1.0 CONFIG REQUIRED)
#   zp5_add_table(firmware tables/pwm/zp5.ini)
#   zp5_add_table(firmware tables/adc/zp5.ini CHECK_AGAINST src/adc_table.h)
#
# <config> is a zp5 configuration (any file name; relative paths start in the
# current source folder). zp5 runs in a folder of its own under the current
# binary folder, on a writable copy of <config> named zp5.ini, so a read-only
# checkout works and two configurations whose outputs have the same name do
# not meet. The output's name is the value of the configuration's first
# "OutFile=" line; a configuration without one is an error when CMake
# configures. The generated file becomes one of <target>'s sources (a .c is
# compiled, a .h is a dependency) and its folder one of <target>'s include
# directories.
#
# The table is generated again when <config> or zp5 changes, and only then.
# A run that fails fails the build and leaves no output behind, so the next
# build runs zp5 again instead of taking a partial file as up to date.
#
# CHECK_AGAINST <file> adds the CTest test zp5-table-current:<file>, which
# generates the table afresh and fails when <file> (a committed copy,
# relative to the current source folder) differs from it; line ends are not
# compared. Tests exist only where enable_testing() or include(CTest) ran.

set(_zp5_run_table_script "${CMAKE_CURRENT_LIST_DIR}/Zp5RunTable.cmake")

function(zp5_add_table target config)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "CHECK_AGAINST" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zp5_add_table: unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET "${target}")
    message(FATAL_ERROR "zp5_add_table: ${target} is not a target")
  endif()
  if(NOT TARGET zp5::zp5)
    message(FATAL_ERROR "zp5_add_table: zp5::zp5 is missing; call find_package(zp5) first")
  endif()
  get_filename_component(config "${config}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT EXISTS "${config}" OR IS_DIRECTORY "${config}")
    message(FATAL_ERROR "zp5_add_table: the configuration ${config} does not exist")
  endif()

  # A changed configuration may name another output: configure again then.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${config}")
  _zp5_out_file_name("${config}" out_name)

  # One folder per target and configuration, named after the configuration's
  # folder where it lies under the source folder.
  get_filename_component(config_dir "${config}" DIRECTORY)
  file(RELATIVE_PATH relative "${CMAKE_CURRENT_SOURCE_DIR}" "${config_dir}")
  if(relative STREQUAL "")
    set(relative ".")
  elseif(relative MATCHES "^\\.\\./" OR relative STREQUAL ".." OR IS_ABSOLUTE "${relative}")
    string(MD5 relative "${config}")
  endif()
  get_filename_component(config_name "${config}" NAME)
  if(NOT config_name STREQUAL "zp5.ini")
    set(relative "${relative}/${config_name}.d")
  endif()
  set(work "${CMAKE_CURRENT_BINARY_DIR}/zp5-tables/${target}/${relative}")
  cmake_path(NORMAL_PATH work)
  string(REGEX REPLACE "/$" "" work "${work}")
  set(output "${work}/${out_name}")
  get_filename_component(output_dir "${output}" DIRECTORY)

  file(RELATIVE_PATH shown_config "${CMAKE_SOURCE_DIR}" "${config}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DZP5=$<TARGET_FILE:zp5::zp5>" "-DCONFIG=${config}"
            "-DWORK=${work}" "-DOUTPUT=${out_name}" -P "${_zp5_run_table_script}"
    DEPENDS "${config}" "$<TARGET_FILE:zp5::zp5>" "${_zp5_run_table_script}"
    COMMENT "zp5: generating ${out_name} from ${shown_config}"
    VERBATIM)
  target_sources("${target}" PRIVATE "${output}")
  target_include_directories("${target}" PRIVATE "${output_dir}")

  if(DEFINED arg_CHECK_AGAINST)
    get_filename_component(committed "${arg_CHECK_AGAINST}" ABSOLUTE
                           BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH shown_committed "${CMAKE_SOURCE_DIR}" "${committed}")
    add_test(NAME "zp5-table-current:${shown_committed}"
      COMMAND "${CMAKE_COMMAND}" "-DZP5=$<TARGET_FILE:zp5::zp5>" "-DCONFIG=${config}"
              "-DWORK=${work}.check" "-DOUTPUT=${out_name}" "-DCHECK_AGAINST=${committed}"
              -P "${_zp5_run_table_script}")
  endif()
endfunction()

# Sets `var` to the output name of the configuration `config` as zp5 reads it:
# the rest of the first line that begins with "OutFile=", CR bytes dropped and
# the file ending at a Ctrl-Z byte.
function(_zp5_out_file_name config var)
  file(READ "${config}" text)
  string(ASCII 26 ctrl_z)
  string(FIND "${text}" "${ctrl_z}" end)
  if(end GREATER_EQUAL 0)
    string(SUBSTRING "${text}" 0 ${end} text)
  endif()
  string(REPLACE "\r" "" text "${text}")
  if(NOT text MATCHES "(^|\n)OutFile=([^\n]*)")
    message(FATAL_ERROR "zp5_add_table: ${config} has no \"OutFile=\" line, so zp5 would "
      "write no table. The key must start its line, in this letter case.")
  endif()
  set(name "${CMAKE_MATCH_2}")
  if(name STREQUAL "")
    message(FATAL_ERROR "zp5_add_table: the \"OutFile=\" line of ${config} names no file")
  endif()
  if(IS_ABSOLUTE "${name}" OR name MATCHES "(^|/)\\.\\.(/|$)")
    message(FATAL_ERROR "zp5_add_table: the \"OutFile=\" line of ${config} names ${name}, "
      "outside the folder zp5 runs in")
  endif()
  set(${var} "${name}" PARENT_SCOPE)
endfunction()
