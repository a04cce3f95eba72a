# zp5_add_table(<target> <config> [PRIVATE|PUBLIC|INTERFACE] [STRICT]
#               [INCLUDE_DIRECTORY] [OUTPUT_VARIABLE <var>] [CHECK_AGAINST <file>])
#
# Generates a table with zp5 at build time and makes it part of <target>:
#
#   find_package(zp5 1.0 CONFIG REQUIRED)   # or add_subdirectory(third_party/zp5)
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
# "OutFile=" line, read when CMake configures (asked of zp5-check where it is
# installed; read here where it is built in the same tree). A name under
# which zp5 would write no file, one that could lead outside that folder
# (absolute, "..", a backslash, a drive letter, a '$' or ';', and a '#', '<'
# or '>', which CMake takes in no output's name), and one that meets the
# package's own files (a part starting ".zp5-", a name ending in
# ".zp5-stamp" or ".zp5-strict-stamp", another table's folder or check
# folder) is an error then, naming the configuration and the line. An edit
# of <config> that keeps its "OutFile=" line reruns that table alone; one
# that names another output fails that build, saying so, and the next build
# configures again. The generated file becomes one of <target>'s sources (a .c is
# compiled, a .h is a dependency). A header (.h, .hh, .hpp, .hxx, .h++, .inc,
# .inl, .ipp, .tcc, .def) also gives its folder to <target>'s include
# directories, and so does any other output with INCLUDE_DIRECTORY (for a
# generated .c that a source includes), with the scope keyword given
# (PRIVATE by default): PUBLIC or INTERFACE give the folder to the targets
# that link <target> as well, so a library can pass a generated header on.
# OUTPUT_VARIABLE sets <var> to the generated file's full path.
#
# Two outputs of the same name on one target work side by side when their
# folders are on no include path (two table.c); two on the include path
# would meet there, where the first folder silently wins, so that is an
# error when CMake configures.
#
# Before zp5 runs, zp5-check (zp5::zp5-check, installed beside zp5) checks
# the configuration as zp5 will read it, and its errors, warnings and notes
# appear in the build log naming <config> by its full path, with line and
# column, as a compiler's do. They do not stop the build, unless the table
# is STRICT, or the cache option ZP5_STRICT is on (every table of the
# project, for CI): then an error or a warning fails it, before zp5 runs. A
# line "; zp5-check: allow CODE" in <config> silences a finding that is
# meant. Turning ZP5_STRICT on checks every table of a built tree again.
#
# The build step of a table is one process, zp5-check --build-table: the
# check, zp5 on the copy, the comparison. zp5 runs again when <config>, zp5
# or zp5-check changes, or the generated file is gone, and only then. It
# writes into a scratch folder, and its output replaces the generated file
# only when the bytes differ: an edit that leaves the table as it was (a
# comment line) recompiles and relinks nothing. A run that fails fails the
# build and leaves no output behind, so the next build runs zp5 again.
# "clean" removes every file the build step made.
#
# CHECK_AGAINST <file> names a committed copy of the table (relative to the
# current source folder), which sources may include in place of the
# generated file: the build fails when it differs from the table the
# configuration generates now (line ends aside), naming both files and the
# command that brings it up to date, so that no source is ever compiled
# against a stale copy. It also adds the CTest test zp5-table-current:<file>,
# which fails the same way and shows a unified diff (tests exist only where
# enable_testing() or include(CTest) ran). The target zp5-update-tables,
# never part of a plain build, writes every such <file> afresh where it
# differs.
#
# zp5 as a subproject (add_subdirectory or FetchContent) gives zp5::zp5 and
# zp5::zp5-check built in the same tree; a cross-compiling project gets them
# built for the build host instead (see the zp5 top CMakeLists.txt).

option(ZP5_STRICT "Fail the build on zp5-check's errors and warnings in every zp5_add_table table" OFF)

function(zp5_add_table target config)
  cmake_parse_arguments(PARSE_ARGV 2 arg "PRIVATE;PUBLIC;INTERFACE;STRICT;INCLUDE_DIRECTORY"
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
      "call find_package(zp5) or add_subdirectory(<zp5's folder>) first")
  endif()
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Zp5RunTable.cmake")
  get_filename_component(config "${config}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT EXISTS "${config}" OR IS_DIRECTORY "${config}")
    message(FATAL_ERROR "zp5_add_table: the configuration ${config} does not exist")
  endif()

  _zp5_out_file_name("${config}" out_name)
  _zp5_work_folder("${target}" "${config}" work)
  set(output "${work}/${out_name}")
  get_filename_component(output "${output}" ABSOLUTE)  # drops "./" and "//"
  get_filename_component(output_dir "${output}" DIRECTORY)
  string(FIND "${output}" "${work}/" inside)
  if(NOT inside EQUAL 0)  # the name's check above makes this unreachable
    message(FATAL_ERROR "zp5_add_table: ${config}: the output ${output} is not in ${work}")
  endif()
  file(RELATIVE_PATH out_name "${work}" "${output}")
  set(include_dir OFF)
  if(arg_INCLUDE_DIRECTORY OR out_name MATCHES "\\.(h|hh|hpp|hxx|h\\+\\+|H|inc|inl|ipp|tcc|def)$")
    set(include_dir ON)
    _zp5_claim_header_name("${target}" "${config}" "${output}")
  endif()

  # The stamp records the last successful run; the table itself is only a
  # byproduct, left untouched when its bytes stay the same (Ninja restats
  # it; with make it is a rule of its own, below). A strict table has a
  # stamp of its own, so that turning strictness on runs the check again.
  set(strict OFF)
  set(stamp "${output}.zp5-stamp")
  if(arg_STRICT OR ZP5_STRICT)
    set(strict ON)
    set(stamp "${output}.zp5-strict-stamp")
  endif()
  file(RELATIVE_PATH shown_config "${CMAKE_SOURCE_DIR}" "${config}")
  _zp5_claim_folders("${config}" "${work}" "${output}")
  string(MD5 key "${output}")
  string(SUBSTRING "${key}" 0 10 key)
  string(MAKE_C_IDENTIFIER "zp5_table_${target}_${key}" rule_target)

  # An "OutFile=" line that names another output than the one configured
  # here touches this file, a configure dependency: the next build configures
  # again. Any other edit of the configuration reruns this table alone.
  set(renamed "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/zp5/${rule_target}.renamed")
  if(NOT EXISTS "${renamed}")
    file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/zp5")
    file(TOUCH "${renamed}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${renamed}")
  set(build_table "$<TARGET_FILE:zp5::zp5-check>" --build-table "--zp5=$<TARGET_FILE:zp5::zp5>"
                  "--work=${work}" "--output=${out_name}" "--stamp=${stamp}"
                  "--renamed-stamp=${renamed}")
  if(strict)
    list(APPEND build_table --strict)
  endif()
  set(depends "${config}" "$<TARGET_FILE:zp5::zp5>" "$<TARGET_FILE:zp5::zp5-check>")
  if(DEFINED arg_CHECK_AGAINST)
    get_filename_component(committed "${arg_CHECK_AGAINST}" ABSOLUTE
                           BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH shown_committed "${CMAKE_SOURCE_DIR}" "${committed}")
    set(update_command "cmake --build ${CMAKE_BINARY_DIR} --target zp5-update-tables")
    list(APPEND build_table "--check-against=${committed}" "--update-command=${update_command}")
    list(APPEND depends "${committed}")
  endif()
  list(APPEND build_table -- "${config}")
  set(comment "zp5: generating ${out_name} from ${shown_config}")
  if(CMAKE_GENERATOR MATCHES "Make")
    # make knows no byproducts: the table is a rule of its own, with no
    # prerequisite and no command, which make takes as remade when the file
    # is gone; the stamp's rule depends on it, so make runs that one then
    # (and after a hand edit of the table).
    add_custom_command(OUTPUT "${output}" COMMENT "")
    list(APPEND depends "${output}")
    add_custom_command(OUTPUT "${stamp}" COMMAND ${build_table} DEPENDS ${depends}
                       COMMENT "${comment}" VERBATIM)
  else()
    add_custom_command(OUTPUT "${stamp}" BYPRODUCTS "${output}" COMMAND ${build_table}
                       DEPENDS ${depends} COMMENT "${comment}" VERBATIM)
  endif()
  # The rule lives in this folder, while <target> may live in another: a
  # target here runs it, and <target> waits for that target.
  add_custom_target("${rule_target}" DEPENDS "${stamp}")
  set_property(TARGET "${rule_target}" APPEND PROPERTY ADDITIONAL_CLEAN_FILES
               "${work}/.zp5-run" "${output}.zp5-stamp" "${output}.zp5-strict-stamp"
               "${work}.check")
  _zp5_depend_on_tools("${rule_target}")
  add_dependencies("${target}" "${rule_target}")
  target_sources("${target}" PRIVATE "${output}")
  set_source_files_properties("${output}" TARGET_DIRECTORY "${target}"
                              PROPERTIES GENERATED TRUE)
  if(include_dir)
    target_include_directories("${target}" ${scope} "${output_dir}")
  endif()
  if(DEFINED arg_OUTPUT_VARIABLE)
    set(${arg_OUTPUT_VARIABLE} "${output}" PARENT_SCOPE)
  endif()

  if(DEFINED arg_CHECK_AGAINST)
    set(fresh_run "${CMAKE_COMMAND}" "-DZP5=$<TARGET_FILE:zp5::zp5>" "-DCONFIG=${config}"
                  "-DWORK=${work}.check" "-DOUTPUT=${out_name}" "-DCHECK_AGAINST=${committed}"
                  "-DUPDATE_COMMAND=${update_command}")
    add_test(NAME "zp5-table-current:${shown_committed}" COMMAND ${fresh_run} -P "${script}")
    # The one target that writes outside the build tree: only the copy the
    # project names, and only when asked for.
    add_custom_target("${rule_target}_update"
      COMMAND ${fresh_run} -DUPDATE=ON -P "${script}"
      COMMENT "zp5: bringing ${shown_committed} up to date with ${shown_config}"
      VERBATIM)
    _zp5_depend_on_tools("${rule_target}_update")
    if(NOT TARGET zp5-update-tables)
      add_custom_target(zp5-update-tables)
    endif()
    add_dependencies(zp5-update-tables "${rule_target}_update")
  endif()
endfunction()

# Makes `target` wait for zp5 and zp5-check where they are built in the same
# tree: the targets of a subproject, or the host build of a cross-compiling
# one (zp5_host_tools).
function(_zp5_depend_on_tools target)
  foreach(tool zp5::zp5 zp5::zp5-check)
    get_target_property(built ${tool} ALIASED_TARGET)
    if(built)
      add_dependencies("${target}" "${built}")
    endif()
  endforeach()
  if(TARGET zp5_host_tools)
    add_dependencies("${target}" zp5_host_tools)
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

# Stops CMake when `output`, whose folder goes on the include path, has the
# name of one that another configuration already gives `target` there: the
# first folder would shadow the other.
function(_zp5_claim_header_name target config output)
  get_filename_component(name "${output}" NAME)
  set(key "_zp5_header:${target}:${name}")
  get_property(earlier GLOBAL PROPERTY "${key}")
  if(earlier)
    message(FATAL_ERROR "zp5_add_table: ${earlier} and ${config} both give ${target} a "
      "header named ${name}; on one include path the first would hide the other. "
      "Rename one \"OutFile=\", or add the tables to different targets.")
  endif()
  set_property(GLOBAL PROPERTY "${key}" "${config}")
endfunction()

# Stops CMake when a table's output is another table's, or lies in the
# check folder of another (zp5-tables/<target>/<config's folder>.check, where
# CHECK_AGAINST's test and zp5-update-tables make the table afresh): the
# steps would write and remove each other's files. (The scratch folder and
# the stamps are refused by name.) The outputs, their folders and the check
# folders are claimed in global properties, so that a table costs the depth
# of its path, not the number of tables.
function(_zp5_claim_folders config work output)
  set(check_folder "${work}.check")
  get_property(holder GLOBAL PROPERTY "_zp5_holds:${check_folder}")
  if(holder)
    message(FATAL_ERROR "zp5_add_table: ${holder} writes its table inside ${check_folder}, "
      "the check folder of ${config}: rename that \"OutFile=\", or add the tables to "
      "different targets.")
  endif()
  set_property(GLOBAL PROPERTY "_zp5_check_folder:${check_folder}" "${config}")
  set(meets "")
  get_property(owner GLOBAL PROPERTY "_zp5_output:${output}")
  if(owner)
    set(meets "which ${owner} writes too")
  endif()
  get_filename_component(folder "${output}" DIRECTORY)
  string(LENGTH "${CMAKE_BINARY_DIR}" top_length)
  string(LENGTH "${folder}" length)
  while(meets STREQUAL "" AND length GREATER top_length)
    get_property(owner GLOBAL PROPERTY "_zp5_check_folder:${folder}")
    if(owner)
      set(meets "inside ${folder}, the check folder of ${owner}")
    endif()
    set_property(GLOBAL PROPERTY "_zp5_holds:${folder}" "${config}")
    get_filename_component(folder "${folder}" DIRECTORY)
    string(LENGTH "${folder}" length)
  endwhile()
  if(NOT meets STREQUAL "")
    _zp5_read_out_name("${config}" name line refused)
    message(FATAL_ERROR "zp5_add_table: ${config}:${line}: the \"OutFile=\" line names "
      "${output}, ${meets}: rename one output, or add the tables to different targets.")
  endif()
  set_property(GLOBAL PROPERTY "_zp5_output:${output}" "${config}")
endfunction()

# Reads the output name of the configuration `config` as zp5 reads it: the
# rest of the first line that begins with "OutFile=", every CR byte dropped
# and the file ending at its first Ctrl-Z byte; a line is one line however
# long it is, and the name is what stands before its line break (all of it
# on a last line without one). The file is read as hex pairs, so that no
# byte (a NUL, a ';', a '[') is lost or taken for CMake syntax on the way.
# Sets `name_var` to the name, `line_var` to its line's number (0 when there
# is no such line) and `error_var` to why the name is refused, empty when it
# is not. A name is refused when zp5 would write no file under it (none, an
# empty one, a NUL byte in it, a folder's name, zp5.ini itself, longer than
# a system takes) and when it could name a file outside the folder zp5 runs
# in: an absolute name, a ".." part, a backslash or a drive letter (both are
# folder marks on Windows), and any '$' or ';', which CMake would read as a
# generator expression, a variable or a list separator; and a '#', '<' or
# '>', which CMake refuses in an output's name.
function(_zp5_read_out_name config name_var line_var error_var)
  file(READ "${config}" hex HEX)
  # One byte is three characters, "xx ": a search for "0a " can only match
  # whole bytes.
  string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
  string(FIND "${bytes}" "1a " ctrl_z)
  if(ctrl_z GREATER_EQUAL 0)
    string(SUBSTRING "${bytes}" 0 ${ctrl_z} bytes)
  endif()
  string(REPLACE "0d " "" bytes "0a ${bytes}")
  set(key "0a 4f 75 74 46 69 6c 65 3d ")  # a line break, then "OutFile="
  string(FIND "${bytes}" "${key}" at)
  set(${name_var} "" PARENT_SCOPE)
  set(${line_var} 0 PARENT_SCOPE)
  if(at LESS 0)
    set(${error_var} "has no \"OutFile=\" line, so zp5 would write no table. The key must start its line, in this letter case" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${bytes}" 0 ${at} before)
  string(REGEX MATCHALL "0a " breaks "${before}")
  list(LENGTH breaks line)
  math(EXPR line "${line} + 1")
  set(${line_var} ${line} PARENT_SCOPE)
  string(LENGTH "${key}" key_length)
  math(EXPR at "${at} + ${key_length}")
  string(SUBSTRING "${bytes}" ${at} -1 value)
  string(FIND "${value}" "0a " end)
  if(end GREATER_EQUAL 0)
    string(SUBSTRING "${value}" 0 ${end} value)
  endif()
  string(LENGTH "${value}" size)
  math(EXPR size "${size} / 3")
  set(refused "")
  if(size EQUAL 0)
    set(refused "is empty, so zp5 would write no file")
  elseif(value MATCHES "00 ")
    set(refused "holds a NUL byte, so zp5 would write no file")
  elseif(size GREATER 4095)
    set(refused "names a file of ${size} bytes, longer than a system takes, so zp5 would write no file")
  elseif(value MATCHES "(24|3b|5c) ")
    set(refused "holds a '$', ';' or backslash, which a build could read as something else than a plain name")
  elseif(value MATCHES "(23|3c|3e) ")
    set(refused "holds a '#', '<' or '>', which CMake takes in no output's name")
  endif()
  if(refused STREQUAL "")
    set(name "")
    string(REGEX MATCHALL "[0-9a-f][0-9a-f]" codes "${value}")
    foreach(code IN LISTS codes)
      math(EXPR code "0x${code}")
      string(ASCII ${code} char)
      string(APPEND name "${char}")
    endforeach()
    set(${name_var} "${name}" PARENT_SCOPE)
    _zp5_judge_name("${name}" refused)
  endif()
  set(${error_var} "${refused}" PARENT_SCOPE)
endfunction()

# Sets `error_var` to why the output name `name` (no NUL, no '$', ';' or
# backslash, at most 4095 bytes: the reader refused those) is refused, empty
# when it is not: a name outside the table's folder, a folder's name,
# zp5.ini itself, a part of more than 255 bytes, and a name that meets the
# package's own files beside the table (a part starting ".zp5-", as
# .zp5-run, and the stamps).
function(_zp5_judge_name name error_var)
  string(REPEAT "[^/]" 256 long_part)
  string(REGEX REPLACE "^(\\./|/)+" "" plain "${name}")  # leading "./" and empty parts
  string(REGEX REPLACE "/(\\./|/)+" "/" plain "${plain}")
  set(refused "")
  if(name MATCHES "^/" OR name MATCHES "^[A-Za-z]:")
    set(refused "names ${name}, outside the folder zp5 runs in")
  elseif(name MATCHES "(^|/)\\.\\.(/|$)")
    set(refused "names ${name}, whose \"..\" leads outside the folder zp5 runs in")
  elseif(name MATCHES "(^|/)\\.?$")
    set(refused "names ${name}, a folder, so zp5 would write no file")
  elseif(plain STREQUAL "zp5.ini")
    set(refused "names zp5.ini, the configuration itself, so zp5 would write no file")
  elseif(plain MATCHES "^zp5\\.ini/")
    set(refused "names ${name}, inside zp5.ini, which is a file, so zp5 would write no file")
  elseif(name MATCHES "${long_part}")
    set(refused "names ${name}, with a part of more than 255 bytes, so zp5 would write no file")
  elseif(name MATCHES "(^|/)\\.zp5-" OR name MATCHES "\\.zp5-(strict-)?stamp$")
    set(refused "names ${name}, which meets the files zp5_add_table keeps beside the table "
                "(a part starting \".zp5-\", as its scratch folder .zp5-run, and the stamps "
                "ending in \".zp5-stamp\" and \".zp5-strict-stamp\")")
  endif()
  set(${error_var} "${refused}" PARENT_SCOPE)
endfunction()

# Asks zp5-check (the installed one) for the output name of `config`, as
# zp5 reads it; sets the same variables as _zp5_read_out_name. The line is
# read only for a message.
function(_zp5_ask_out_name check config name_var line_var error_var)
  execute_process(COMMAND "${check}" --out-name -- "${config}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE name ERROR_VARIABLE why)
  set(${line_var} 0 PARENT_SCOPE)
  set(${name_var} "" PARENT_SCOPE)
  if(NOT status STREQUAL "0")
    string(STRIP "${why}" why)
    string(REGEX REPLACE "^zp5-check: " "" why "${why}")
    if(why STREQUAL "")
      set(why "zp5-check --out-name ended with status ${status}")
    endif()
    set(${error_var} "@${why}" PARENT_SCOPE)  # a whole message, not a reason
    return()
  endif()
  # The line break after the name: CR LF on Windows. No name holds a CR,
  # since zp5 drops every one.
  string(REGEX REPLACE "\r?\n$" "" name "${name}")
  set(${name_var} "${name}" PARENT_SCOPE)
  set(refused "")
  string(FIND "${name}" "\\" backslash)
  if(name MATCHES "[$;]" OR backslash GREATER_EQUAL 0)
    set(refused "holds a '$', ';' or backslash, which a build could read as something else than a plain name")
  elseif(name MATCHES "[#<>]")
    set(refused "holds a '#', '<' or '>', which CMake takes in no output's name")
  else()
    _zp5_judge_name("${name}" refused)
  endif()
  if(NOT refused STREQUAL "")
    _zp5_read_out_name("${config}" read_name line read_refused)
    set(${line_var} ${line} PARENT_SCOPE)
  endif()
  set(${error_var} "${refused}" PARENT_SCOPE)
endfunction()

# Sets `var` to the output name of `config`, stopping CMake with a message
# naming the configuration and the line when the name is refused.
function(_zp5_out_file_name config var)
  # An installed zp5-check answers; one built in this tree does not exist yet.
  get_target_property(imported zp5::zp5-check IMPORTED)
  set(check "")
  if(imported)
    get_target_property(check zp5::zp5-check IMPORTED_LOCATION)
    if(NOT check)
      get_target_property(check zp5::zp5-check LOCATION)
    endif()
  endif()
  if(check AND EXISTS "${check}")
    _zp5_ask_out_name("${check}" "${config}" name line refused)
  else()
    _zp5_read_out_name("${config}" name line refused)
  endif()
  if(refused MATCHES "^@")
    string(SUBSTRING "${refused}" 1 -1 refused)
    message(FATAL_ERROR "zp5_add_table: ${refused}")
  endif()
  if(NOT refused STREQUAL "")
    if(line EQUAL 0)
      message(FATAL_ERROR "zp5_add_table: ${config} ${refused}.")
    endif()
    message(FATAL_ERROR "zp5_add_table: ${config}:${line}: the \"OutFile=\" line ${refused}.")
  endif()
  set(${var} "${name}" PARENT_SCOPE)
endfunction()
