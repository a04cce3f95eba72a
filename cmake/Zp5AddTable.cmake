# zp5_add_table(<target> <config> [PRIVATE|PUBLIC|INTERFACE] [STRICT]
#               [OUTPUT_VARIABLE <var>] [CHECK_AGAINST <file>])
#
# Generates a table with zp5 at build time and makes it part of <target>:
#
#   find_package(zp5 1.0 CONFIG REQUIRED)
#   zp5_add_table(firmware tables/pwm/zp5.ini)
#   zp5_add_table(tables adc/zp5.ini PUBLIC OUTPUT_VARIABLE adc_header)
#   zp5_add_table(firmware tables/adc/zp5.ini CHECK_AGAINST src/adc_table.h)
#   zp5_add_table(firmware tables/gain/zp5.ini STRICT)
#
# <config> is a zp5 configuration (any file name; relative paths start in the
# current source folder). <target> may be defined in any folder of the
# project. zp5 runs in a folder of its own under the current binary folder,
# on a writable copy of <config> named zp5.ini, so a read-only checkout
# works. The output's name is the value of the configuration's first
# "OutFile=" line; a configuration without one is an error when CMake
# configures. The generated file becomes one of <target>'s sources (a .c is
# compiled, a .h is a dependency) and its folder one of <target>'s include
# directories, with the scope keyword given (PRIVATE by default): PUBLIC or
# INTERFACE give the folder to the targets that link <target> as well, so a
# library can pass a generated header on. OUTPUT_VARIABLE sets <var> to the
# generated file's full path.
#
# Two outputs of the same name on one target work side by side when they are
# compiled sources (two table.c); two headers of the same name would meet on
# the include path, where the first folder silently wins, so that is an error
# when CMake configures.
#
# Before zp5 runs, zp5-check (zp5::zp5-check, installed beside zp5) checks
# the configuration as zp5 will read it, and its errors, warnings and notes
# appear in the build log naming <config> by its full path, with line and
# column, as a compiler's do. They do not stop the build, unless the table
# is STRICT: then an error or a warning fails it, before zp5 runs. A line
# "; zp5-check: allow CODE" in <config> silences a finding that is meant.
#
# zp5 runs again when <config>, zp5 or zp5-check changes, and only then. It writes into
# a scratch folder, and its output replaces the generated file only when the
# bytes differ: an edit that leaves the table as it was (a comment line)
# recompiles and relinks nothing. A run that fails fails the build and leaves
# no output behind, so the next build runs zp5 again.
#
# CHECK_AGAINST <file> adds the CTest test zp5-table-current:<file>, which
# generates the table afresh and fails, showing a unified diff, when <file>
# (a committed copy, relative to the current source folder) differs from it;
# line ends are not compared. Tests exist only where enable_testing() or
# include(CTest) ran.

set(_zp5_run_table_script "${CMAKE_CURRENT_LIST_DIR}/Zp5RunTable.cmake")

function(zp5_add_table target config)
  cmake_parse_arguments(PARSE_ARGV 2 arg "PRIVATE;PUBLIC;INTERFACE;STRICT"
                        "OUTPUT_VARIABLE;CHECK_AGAINST" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zp5_add_table: unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  _zp5_scope(scope)
  if(NOT TARGET "${target}")
    message(FATAL_ERROR "zp5_add_table: ${target} is not a target")
  endif()
  if(NOT TARGET zp5::zp5 OR NOT TARGET zp5::zp5-check)
    message(FATAL_ERROR "zp5_add_table: zp5::zp5 or zp5::zp5-check is missing; "
      "call find_package(zp5) first")
  endif()
  get_filename_component(config "${config}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT EXISTS "${config}" OR IS_DIRECTORY "${config}")
    message(FATAL_ERROR "zp5_add_table: the configuration ${config} does not exist")
  endif()

  # A changed configuration may name another output: configure again then.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${config}")
  _zp5_out_file_name("${config}" out_name)
  _zp5_work_folder("${target}" "${config}" work)
  set(output "${work}/${out_name}")
  get_filename_component(output_dir "${output}" DIRECTORY)
  _zp5_claim_header_name("${target}" "${config}" "${output}")

  # The stamp records the last successful run; the table itself is only a
  # byproduct, left untouched when its bytes stay the same (Ninja restats
  # it, and make compares its time after the rule ran).
  set(stamp "${output}.zp5-stamp")
  file(RELATIVE_PATH shown_config "${CMAKE_SOURCE_DIR}" "${config}")
  add_custom_command(
    OUTPUT "${stamp}"
    BYPRODUCTS "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DZP5=$<TARGET_FILE:zp5::zp5>" "-DCONFIG=${config}"
            "-DZP5_CHECK=$<TARGET_FILE:zp5::zp5-check>" "-DSTRICT=${arg_STRICT}"
            "-DWORK=${work}" "-DOUTPUT=${out_name}" "-DSTAMP=${stamp}"
            -P "${_zp5_run_table_script}"
    DEPENDS "${config}" "$<TARGET_FILE:zp5::zp5>" "$<TARGET_FILE:zp5::zp5-check>"
            "${_zp5_run_table_script}"
    COMMENT "zp5: generating ${out_name} from ${shown_config}"
    VERBATIM)
  # The rule lives in this folder, while <target> may live in another: a
  # target here runs it, and <target> waits for that target.
  string(MD5 key "${output}")
  string(SUBSTRING "${key}" 0 10 key)
  string(MAKE_C_IDENTIFIER "zp5_table_${target}_${key}" rule_target)
  add_custom_target("${rule_target}" DEPENDS "${stamp}")
  add_dependencies("${target}" "${rule_target}")
  target_sources("${target}" PRIVATE "${output}")
  set_source_files_properties("${output}" TARGET_DIRECTORY "${target}"
                              PROPERTIES GENERATED TRUE)
  target_include_directories("${target}" ${scope} "${output_dir}")
  if(DEFINED arg_OUTPUT_VARIABLE)
    set(${arg_OUTPUT_VARIABLE} "${output}" PARENT_SCOPE)
  endif()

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

# Sets `var` to the scope keyword the caller of zp5_add_table gave, PRIVATE
# when none; more than one is an error.
macro(_zp5_scope var)
  set(${var} "")
  foreach(keyword PRIVATE PUBLIC INTERFACE)
    if(arg_${keyword})
      list(APPEND ${var} ${keyword})
    endif()
  endforeach()
  list(LENGTH ${var} _zp5_count)
  if(_zp5_count GREATER 1)
    message(FATAL_ERROR "zp5_add_table: give one of PRIVATE, PUBLIC and INTERFACE, not ${${var}}")
  elseif(_zp5_count EQUAL 0)
    set(${var} PRIVATE)
  endif()
endmacro()

# Sets `var` to the folder zp5 runs in for `config` on `target`: one per
# target and configuration, named after the configuration's folder where it
# lies under the current source folder.
function(_zp5_work_folder target config var)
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
  # ABSOLUTE drops the "." parts.
  get_filename_component(work "${CMAKE_CURRENT_BINARY_DIR}/zp5-tables/${target}/${relative}"
                         ABSOLUTE)
  set(${var} "${work}" PARENT_SCOPE)
endfunction()

# Stops CMake when `output`, a file one could include, has the name of one
# that another configuration already gives `target`: both folders are on the
# target's include path, and the first would shadow the other. Compiled
# sources of the same name do not meet.
function(_zp5_claim_header_name target config output)
  get_filename_component(name "${output}" NAME)
  if(name MATCHES "\\.(c|cc|cpp|cxx|c\\+\\+|C|m|mm|s|S|asm)$")
    return()
  endif()
  set(key "_zp5_header:${target}:${name}")
  get_property(earlier GLOBAL PROPERTY "${key}")
  if(earlier)
    message(FATAL_ERROR "zp5_add_table: ${earlier} and ${config} both give ${target} a "
      "header named ${name}; on one include path the first would hide the other. "
      "Rename one \"OutFile=\", or add the tables to different targets.")
  endif()
  set_property(GLOBAL PROPERTY "${key}" "${config}")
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
