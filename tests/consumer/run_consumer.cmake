# run_consumer.cmake: builds the project in project/ against a zp5 installed
# from this build tree, with one CMake generator, and checks zp5_add_table on
# real builds: tables added from a subfolder and for a library that passes
# its header on, OUTPUT_VARIABLE, the first build, no rerun when nothing
# changed, a comment edit that reruns zp5 but compiles and links nothing,
# no configure step on it, reruns after the configuration or zp5 changes, a
# generated table deleted by hand, a failing build that leaves no stale
# output, a configuration without "OutFile=" and a renamed "OutFile=" (the
# next build configures again), the configure-time errors for two headers
# of the same name and for an output in another table's check folder, the
# CHECK_AGAINST test passing and failing with a readable diff, a stale
# committed copy failing the build until zp5-update-tables ran, the
# package's check of the CMake version, refused names (the package's own
# files among them), and a clean that leaves no file; and zp5-check before
# zp5: nothing printed for clean configurations, a warning in the log naming
# the source file, line and column, and a STRICT table whose build fails on
# it.
#
#   cmake -DBUILD_TREE=<zp5 build folder> -DPROJECT=<project/> -DWORK=<scratch>
#         -DGENERATOR=<Ninja|Unix Makefiles> [-DMAKE_PROGRAM=<ninja>]
#         [-DC_COMPILER=<cc>] -P run_consumer.cmake
#
# Every build's output is kept in WORK/logs/. A rule that runs zp5 prints
# "zp5: generating <output> from <configuration>", which is how the runs are
# counted; compilations and links are counted by the generators' "Building C
# object" and "Linking C" lines.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../support/require_vars.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../support/timestamp_pause.cmake")
require_vars(BUILD_TREE PROJECT WORK GENERATOR)

set(prefix "${WORK}/prefix")
set(source "${WORK}/source")
set(build "${WORK}/build")
set(logs "${WORK}/logs")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${logs}")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_TREE}" --prefix "${prefix}"
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "cmake --install ${BUILD_TREE} --prefix ${prefix} failed:\n${err}")
endif()
set(installed_zp5 "${prefix}/bin/zp5")

# The project as a read-only checkout would have it.
file(COPY "${PROJECT}/" DESTINATION "${source}")
file(GLOB_RECURSE configs "${source}/tables/*/zp5.ini")
file(CHMOD ${configs} PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)

set(step 0)
set(failures "")
# fail(<text>...) and pass(<text>...): the texts are joined.
macro(fail)
  string(CONCAT what ${ARGN})
  list(APPEND failures "${what}")
  message(SEND_ERROR "FAILED: ${what}")
endmacro()
macro(pass)
  string(CONCAT what ${ARGN})
  message(STATUS "ok: ${what}")
endmacro()

# A finding of zp5-check as the build log shows it: "<file>:<line>:<column>:
# <severity>: <text> [<code>]".
set(finding_line "[^\n]*:[0-9]+:[0-9]+: (error|warning|note): [^\n]*\\[[a-z0-9-]+\\]")

# Runs a command, keeps its output in logs/<step>-<name>.log and sets
# `status`, `output` and `runs` (the tables the build generated).
function(run name)
  math(EXPR n "${step} + 1")
  set(step ${n} PARENT_SCOPE)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(WRITE "${logs}/${n}-${name}.log" "${out}")
  string(REGEX MATCHALL "zp5: generating [^\n]*" generated "${out}")
  string(REGEX MATCHALL "(Building|Linking) C [^\n]*" compiled "${out}")
  set(raw "${out}" PARENT_SCOPE)
  # CMake wraps its messages: `output` is the text on one line.
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  list(LENGTH generated count)
  set(compiled "${compiled}" PARENT_SCOPE)
  set(status "${rc}" PARENT_SCOPE)
  set(output "${out}" PARENT_SCOPE)
  set(runs ${count} PARENT_SCOPE)
  set(generated "${generated}" PARENT_SCOPE)
endfunction()

function(build name)
  run(${name} "${CMAKE_COMMAND}" --build "${build}")
  foreach(var status output raw runs generated compiled step)
    set(${var} "${${var}}" PARENT_SCOPE)
  endforeach()
endfunction()

# What the compiled firmware prints.
function(firmware_says var)
  execute_process(COMMAND "${build}/firmware" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  string(STRIP "${out}" out)
  set(${var} "${out} (status ${rc})" PARENT_SCOPE)
endfunction()

# Rewrites a read-only configuration, as an edit in a checkout would. The
# pause keeps the edit's time apart from the last build's on file systems
# with coarse timestamps.
function(edit file from to)
  pause_for_timestamps()
  file(READ "${file}" text)
  string(REPLACE "${from}" "${to}" text "${text}")
  file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(WRITE "${file}" "${text}")
  file(CHMOD "${file}" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
endfunction()

set(configure_args -S "${source}" -B "${build}" -G "${GENERATOR}"
                   "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Release
                   -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
if(MAKE_PROGRAM)
  list(APPEND configure_args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
if(C_COMPILER)
  list(APPEND configure_args "-DCMAKE_C_COMPILER=${C_COMPILER}")
endif()
run(configure "${CMAKE_COMMAND}" ${configure_args})
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the consumer project does not configure:\n${output}")
endif()

set(pwm_dir "${build}/zp5-tables/firmware/tables/pwm")
set(pwm_out "${pwm_dir}/table.c")
set(ramp_out "${build}/tables/zp5-tables/firmware/ramp/table.c")
set(adc_out "${build}/tables/zp5-tables/adc_tables/adc/adc_table.h")
set(pwm_ini "${source}/tables/pwm/zp5.ini")
set(adc_ini "${source}/tables/adc/zp5.ini")
set(committed "${source}/tables/adc/adc_table.h.expected")

# OUTPUT_VARIABLE gave the ramp table's full path, in tables/'s binary folder.
file(READ "${logs}/1-configure.log" configure_log)
if(configure_log MATCHES "-- ramp table: ${ramp_out}\n")
  pass("OUTPUT_VARIABLE: ${ramp_out}")
else()
  fail("OUTPUT_VARIABLE: the configure step printed no \"ramp table: ${ramp_out}\"")
endif()

# 1. The first build generates the three tables: pwm's table.c for the
#    firmware from the top folder, ramp's table.c for the firmware from the
#    tables/ folder (two table.c side by side), and adc_table.h for the
#    adc_tables library, whose source and main.c both include it: the
#    library gives its folder on as a PUBLIC include directory.
build(first)
firmware_says(says)
if(status STREQUAL "0" AND runs EQUAL 3 AND says STREQUAL "pwm 100 ramp 255 adc 64 193 (status 0)"
   AND EXISTS "${pwm_out}" AND EXISTS "${ramp_out}" AND EXISTS "${adc_out}")
  pass("first build: 3 tables generated, from two folders and for a library; "
       "the firmware prints \"${says}\"")
else()
  fail("first build: status ${status}, ${runs} zp5 runs, the firmware prints \"${says}\"")
endif()
# zp5-check checked the three configurations (one of them read-only, one
# with an intended wrap it allows) and printed nothing.
if(raw MATCHES "${finding_line}")
  fail("first build: zp5-check printed a finding for a clean configuration: ${CMAKE_MATCH_0}")
else()
  pass("first build: zp5-check printed nothing for the three clean configurations")
endif()
# zp5 ran on a writable copy of the read-only configuration.
file(READ "${pwm_ini}" source_text)
file(READ "${pwm_dir}/.zp5-run/zp5.ini" copy_text)
execute_process(COMMAND stat -c %A "${pwm_ini}" "${pwm_dir}/.zp5-run/zp5.ini"
                OUTPUT_VARIABLE modes)
string(REPLACE "\n" " " modes "${modes}")
if(copy_text STREQUAL source_text AND modes MATCHES "^-r--r--r-- -rw-")
  pass("zp5 ran on a writable copy of the read-only configuration (${modes})")
else()
  fail("the configuration's copy in ${pwm_dir}/.zp5-run: permissions ${modes}, same text: "
       "${copy_text} / ${source_text}")
endif()

# Only folders of outputs that are included go on the include path: the adc
# header's (a header) and the ramp table's (INCLUDE_DIRECTORY), not the
# folder of pwm's compiled table.c.
file(READ "${build}/compile_commands.json" commands)
string(FIND "${commands}" "-I${build}/tables/zp5-tables/adc_tables/adc " adc_flag)
string(FIND "${commands}" "-I${build}/tables/zp5-tables/firmware/ramp " ramp_flag)
string(FIND "${commands}" "-I${pwm_dir}" pwm_flag)
if(adc_flag GREATER_EQUAL 0 AND ramp_flag GREATER_EQUAL 0 AND pwm_flag EQUAL -1)
  pass("include path: the header's folder and the INCLUDE_DIRECTORY table's, not pwm's table.c's")
else()
  fail("include path: -I for adc at ${adc_flag}, ramp at ${ramp_flag}, pwm at ${pwm_flag} in "
       "compile_commands.json")
endif()

# 2. Nothing changed: zp5 does not run.
build(unchanged)
if(status STREQUAL "0" AND runs EQUAL 0)
  pass("second build with nothing changed: no zp5 run")
else()
  fail("second build with nothing changed: status ${status}, zp5 ran ${runs} times: ${generated}")
endif()

# A comment line added to a table's and to a header's configuration: zp5
# runs for both, but the tables' bytes are the same, so nothing is compiled
# or linked.
edit("${pwm_ini}" "maxZP5=100\n" "maxZP5=100\n; a comment\n")
edit("${adc_ini}" "maxZP5=" "; a comment\nmaxZP5=")
build(comment-edit)
if(status STREQUAL "0" AND runs EQUAL 2 AND compiled STREQUAL ""
   AND NOT raw MATCHES "Configuring done")
  pass("after a comment edit of two configurations: 2 zp5 runs, no configure step, "
       "nothing compiled or linked")
else()
  fail("after a comment edit: status ${status}, runs: ${generated}; compiled: ${compiled}; "
       "the log:\n${raw}")
endif()
build(after-comment-edit)
if(status STREQUAL "0" AND runs EQUAL 0 AND compiled STREQUAL "")
  pass("the build after the comment edit: no zp5 run, nothing compiled")
else()
  fail("the build after the comment edit: status ${status}, runs: ${generated}; "
       "compiled: ${compiled}")
endif()

# 3. A changed configuration: only its table is generated again.
edit("${pwm_ini}" "maxZP5=100" "maxZP5=50")
build(config-changed)
firmware_says(says)
if(status STREQUAL "0" AND runs EQUAL 1 AND generated MATCHES "tables/pwm/zp5.ini"
   AND says STREQUAL "pwm 50 ramp 255 adc 64 193 (status 0)")
  pass("after the pwm configuration changed: 1 zp5 run, the firmware prints \"${says}\"")
else()
  fail("after the pwm configuration changed: status ${status}, runs: ${generated}; "
       "the firmware prints \"${says}\"")
endif()

# A generated table deleted by hand comes back at the next build, with
# every generator, and only it is compiled again.
file(REMOVE "${pwm_out}")
build(table-deleted)
firmware_says(says)
if(status STREQUAL "0" AND runs EQUAL 1 AND EXISTS "${pwm_out}"
   AND says STREQUAL "pwm 50 ramp 255 adc 64 193 (status 0)")
  pass("a generated table deleted by hand: the next build makes it again")
else()
  fail("a generated table deleted by hand: status ${status}, runs: ${generated}, the firmware "
       "prints \"${says}\":\n${raw}")
endif()

# 4. A changed zp5: every table is generated again.
pause_for_timestamps()
execute_process(COMMAND "${CMAKE_COMMAND}" -E touch "${installed_zp5}")
build(zp5-changed)
if(status STREQUAL "0" AND runs EQUAL 3)
  pass("after zp5 changed: 3 zp5 runs")
else()
  fail("after zp5 changed: status ${status}, zp5 ran ${runs} times")
endif()

# 5. A broken configuration (no "minZP5=": zp5 stops with status 3 and
#    leaves a partial table) fails the build, leaves no table behind, and
#    fails the next build too instead of taking the table as up to date.
edit("${pwm_ini}" "minZP5=0\n" "")
build(broken)
if(NOT status STREQUAL "0" AND runs EQUAL 1 AND NOT EXISTS "${pwm_out}"
   AND output MATCHES "Check papametrs K and maxAmpl."
   AND output MATCHES "zp5 failed \\(status 3\\)")
  pass("broken configuration: the build fails (zp5 status 3) and leaves no table.c")
else()
  fail("broken configuration: build status ${status}, ${runs} zp5 runs, "
       "table.c left: ${pwm_out}")
endif()
build(broken-again)
if(NOT status STREQUAL "0" AND runs EQUAL 1 AND NOT EXISTS "${pwm_out}")
  pass("broken configuration, built again: zp5 runs again and the build fails again")
else()
  fail("broken configuration, built again: status ${status}, ${runs} zp5 runs")
endif()
edit("${pwm_ini}" "maxZP5=50\n" "maxZP5=50\nminZP5=0\n")
build(mended)
firmware_says(says)
if(status STREQUAL "0" AND runs EQUAL 1 AND says STREQUAL "pwm 50 ramp 255 adc 64 193 (status 0)")
  pass("mended configuration: the build succeeds again")
else()
  fail("mended configuration: status ${status}, ${runs} zp5 runs, the firmware prints \"${says}\"")
endif()

# 6. zp5-check before zp5: a comma as the decimal point, which zp5 reads
#    without a word, is a warning in the log that names the source file by
#    its full path, with line and column; the build goes on. On the STRICT
#    ramp table the same mistake fails the build before zp5 runs and leaves
#    no table; mended, both build again.
edit("${pwm_ini}" "maxZP5=50\n" "maxZP5=50,5\n")
build(check-warning)
firmware_says(says)
string(FIND "${raw}" "${pwm_ini}:3:10: warning: " warning_at)
if(status STREQUAL "0" AND runs EQUAL 1 AND warning_at GREATER_EQUAL 0
   AND raw MATCHES "\\[number-trailing\\]" AND says MATCHES "^pwm 50 ")
  pass("a warning of zp5-check in the build log: \"${pwm_ini}:3:10: warning: ... "
       "[number-trailing]\"; the build goes on")
else()
  fail("a configuration with \"maxZP5=50,5\": status ${status}, ${runs} zp5 runs, the firmware "
       "prints \"${says}\"; no \"${pwm_ini}:3:10: warning:\" in:\n${raw}")
endif()
edit("${pwm_ini}" "maxZP5=50,5\n" "maxZP5=50\n")
set(ramp_ini "${source}/tables/ramp/zp5.ini")
edit("${ramp_ini}" "maxZP5=256\n" "maxZP5=256,0\n")
build(strict-warning)
string(FIND "${raw}" "${ramp_ini}:3:11: warning: " warning_at)
if(NOT status STREQUAL "0" AND warning_at GREATER_EQUAL 0 AND output MATCHES "is STRICT"
   AND NOT EXISTS "${ramp_out}")
  pass("a warning on the STRICT ramp table fails the build and leaves no table")
else()
  fail("a warning on the STRICT ramp table: status ${status}, table left: "
       "${ramp_out}; the build printed:\n${raw}")
endif()
edit("${ramp_ini}" "maxZP5=256,0\n" "maxZP5=256\n")
build(strict-mended)
firmware_says(says)
if(status STREQUAL "0" AND generated MATCHES "tables/ramp/zp5.ini" AND NOT raw MATCHES "${finding_line}"
   AND says STREQUAL "pwm 50 ramp 255 adc 64 193 (status 0)")
  pass("both mended: the build succeeds and zp5-check prints nothing")
else()
  fail("both mended: status ${status}, runs: ${generated}; the firmware prints \"${says}\"")
endif()

# 7. A second header named adc_table.h on adc_tables is an error when CMake
#    configures, naming both configurations; the project configures again
#    without it.
run(same-name-headers "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -DSAME_NAME_HEADERS=ON)
if(NOT status STREQUAL "0" AND output MATCHES "tables/adc/zp5.ini and [^ ]*tables/adc2/zp5.ini both give adc_tables a header named adc_table.h")
  pass("two headers named adc_table.h on one target: CMake stops, naming both configurations")
else()
  fail("two headers named adc_table.h on one target: status ${status}, output: ${output}")
endif()
run(same-name-headers-off "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -DSAME_NAME_HEADERS=OFF)
if(NOT status STREQUAL "0")
  fail("configuring again without the second header: status ${status}")
endif()

# A table whose output would lie in the adc table's check folder, where the
# CHECK_AGAINST test writes: CMake stops, naming the configuration, its
# line and the other table.
run(check-folder-clash "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -DCHECK_FOLDER_CLASH=ON)
if(NOT status STREQUAL "0" AND output MATCHES "tables/zp5.ini:1: the \"OutFile=\" line names [^ ]*adc.check/clash.c, inside [^ ]*adc.check, the check folder of [^ ]*tables/adc/zp5.ini")
  pass("an output in another table's check folder: CMake stops, naming both configurations")
else()
  fail("an output in another table's check folder: status ${status}, output: ${output}")
endif()
run(check-folder-clash-off "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -DCHECK_FOLDER_CLASH=OFF)
if(NOT status STREQUAL "0")
  fail("configuring again without the clash: status ${status}")
endif()

# 8. A configuration without "OutFile=" fails its table's step, naming the
#    file; one whose "OutFile=" names another output fails the build saying
#    so, and the next build configures again and builds the new name.
edit("${adc_ini}" "OutFile=" "outfile=")
build(no-outfile)
if(NOT status STREQUAL "0" AND output MATCHES "tables/adc/zp5.ini has no \"OutFile=\" line")
  pass("configuration without OutFile=: the build stops and names tables/adc/zp5.ini")
else()
  fail("configuration without OutFile=: status ${status}, no message naming the file")
endif()
edit("${adc_ini}" "outfile=" "OutFile=")
build(outfile-back)
if(NOT status STREQUAL "0")
  fail("with OutFile= back: status ${status}")
endif()
edit("${pwm_ini}" "OutFile=table.c" "OutFile=renamed.c")
build(renamed)
set(renamed_status "${status}")
set(renamed_output "${output}")
build(renamed-again)
if(NOT renamed_status STREQUAL "0"
   AND renamed_output MATCHES "tables/pwm/zp5.ini:1: the \"OutFile=\" line names 'renamed.c', but the build expects 'table.c': build again, and the build is configured anew"
   AND status STREQUAL "0" AND output MATCHES "Configuring done" AND EXISTS "${pwm_dir}/renamed.c")
  pass("OutFile= renamed: the build fails saying so, the next one configures again and builds it")
else()
  fail("OutFile= renamed: status ${renamed_status}, then ${status}: ${renamed_output}\n${output}")
endif()
edit("${pwm_ini}" "OutFile=renamed.c" "OutFile=table.c")
build(renamed-back)
build(renamed-back-again)
if(NOT status STREQUAL "0")
  fail("OutFile= named back: status ${status}")
endif()

# 9. The CHECK_AGAINST test: passes while the committed header is current,
#    fails once it is not, showing the difference as diff -u does: each line
#    once, nothing wrapped.
run(ctest-current ctest --test-dir "${build}" --output-on-failure)
if(status STREQUAL "0" AND output MATCHES "zp5-table-current:tables/adc/adc_table.h.expected")
  pass("CHECK_AGAINST test passes with the current committed header")
else()
  fail("CHECK_AGAINST test with the current committed header: status ${status}")
endif()
file(APPEND "${committed}" "/* edited by hand */\n")
run(ctest-stale ctest --test-dir "${build}" --output-on-failure)
set(fresh "${build}/tables/zp5-tables/adc_tables/adc.check/adc_table.h")
execute_process(COMMAND diff -u "${committed}" "${fresh}" OUTPUT_VARIABLE diff_u)
string(FIND "${diff_u}" "\n@@" hunk)
string(SUBSTRING "${diff_u}" ${hunk} -1 hunks)
string(FIND "${raw}" "--- ${committed}\t" header_at)
string(FIND "${raw}" "\n+++ ${fresh}\t" fresh_header_at)
string(FIND "${raw}" "${hunks}" hunks_at)
if(NOT status STREQUAL "0" AND output MATCHES "adc_table.h.expected is not what"
   AND output MATCHES "--target zp5-update-tables"
   AND hunks MATCHES "\n-/\\* edited by hand \\*/\n$" AND header_at GREATER_EQUAL 0
   AND fresh_header_at GREATER header_at AND hunks_at GREATER fresh_header_at)
  pass("CHECK_AGAINST test fails once the committed header differs, "
       "showing diff -u's lines as they are and naming zp5-update-tables")
else()
  fail("CHECK_AGAINST test with a stale committed header: status ${status}; "
       "diff -u gives:\n${diff_u}\nthe test printed:\n${raw}")
endif()
# The build fails too, naming both files and the command, and changes
# neither the copy nor anything it feeds.
build(stale-copy)
file(READ "${committed}" committed_text)
set(generated_adc "${build}/tables/zp5-tables/adc_tables/adc/adc_table.h")
if(NOT status STREQUAL "0" AND committed_text MATCHES "edited by hand"
   AND output MATCHES "adc_table.h.expected is not what [^ ]*tables/adc/zp5.ini generates now .[^ ]*${generated_adc}., and sources that include the copy would be built with a stale table: bring it up to date with 'cmake --build ${build} --target zp5-update-tables'")
  pass("a stale committed copy fails the build, naming both files and zp5-update-tables")
else()
  fail("a stale committed copy: build status ${status}: ${output}")
endif()
# zp5-update-tables brings it up to date, which no build did, and the test
# and the build pass again.
run(update "${CMAKE_COMMAND}" --build "${build}" --target zp5-update-tables)
set(update_status "${status}")
run(ctest-updated ctest --test-dir "${build}" --output-on-failure)
set(ctest_status "${status}")
build(after-update)
file(READ "${committed}" committed_text)
if(update_status STREQUAL "0" AND ctest_status STREQUAL "0" AND status STREQUAL "0"
   AND NOT committed_text MATCHES "edited by hand")
  pass("zp5-update-tables: the stale committed header is current again, CHECK_AGAINST and the "
       "build pass")
else()
  fail("zp5-update-tables: status ${update_status}, then ctest status ${ctest_status}, the build "
       "${status}: ${output}")
endif()

# 10. The package states the oldest CMake it works with, and an older one is
#     told so by find_package, not halfway through a build.
set(old "${WORK}/old-cmake")
file(WRITE "${old}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.19)
project(old_cmake NONE)
set(CMAKE_VERSION 3.18.4)  # what an older CMake would say
find_package(zp5 1.0 CONFIG REQUIRED)
")
run(old-cmake "${CMAKE_COMMAND}" -S "${old}" -B "${old}/build" "-DCMAKE_PREFIX_PATH=${prefix}")
if(NOT status STREQUAL "0"
   AND output MATCHES "zp5 1\\.[0-9.]+ needs CMake 3\\.19 or later; this is CMake 3\\.18\\.4")
  pass("find_package under CMake 3.18.4: stops with \"needs CMake 3.19 or later\"")
else()
  fail("find_package under CMake 3.18.4: status ${status}, output: ${output}")
endif()

# 11. An output name a build could read as more than a name, or one leading
#     out of the table's folder, is refused when CMake configures, naming
#     the configuration and the line; neither that configure step, nor a
#     build, nor a clean of the tree built before writes, removes or makes a
#     file outside the build tree. The victim lies five folders above pwm's.
set(victim "${WORK}/victim.txt")
file(WRITE "${victim}" "keep me\n")
string(REPEAT ".$<0:>./" 5 genex_up)
string(REPEAT "../" 5 up)
string(REPEAT "..\\" 5 back_up)
set(hostile_names
  "${genex_up}victim.txt"          # ../../../../../victim.txt once generated
  "${up}victim.txt"
  "${victim}"                      # absolute
  "${back_up}victim.txt"           # a path on Windows
  "C:victim.txt"                   # a drive letter
  "x$<SEMICOLON>${up}victim.txt"   # a list separator, generated
  "x<semicolon>${up}victim.txt"    # a list separator
  "\${CMAKE_BINARY_DIR}/../victim.txt"  # a variable reference
  "${up}newdir/sub/x.c"
  ".zp5-run"                       # the package's own files beside the table
  "sub/.zp5-run/x.c"
  "table.c.zp5-stamp")
file(READ "${pwm_ini}" pwm_text)
foreach(name IN LISTS hostile_names)
  string(FIND "${pwm_text}" "\n" first_break)
  string(SUBSTRING "${pwm_text}" ${first_break} -1 rest)
  string(REPLACE "<semicolon>" ";" name "${name}")
  set(hostile "OutFile=${name}${rest}")
  # No pause: each configure step reads the file again, whatever its time.
  file(CHMOD "${pwm_ini}" PERMISSIONS OWNER_READ OWNER_WRITE)
  file(WRITE "${pwm_ini}" "${hostile}")
  run(hostile-name "${CMAKE_COMMAND}" -S "${source}" -B "${build}")
  string(REPLACE "\\" "\\\\" shown "${name}")  # pass and fail are macros
  if(NOT status STREQUAL "0" AND output MATCHES "tables/pwm/zp5.ini:1: the \"OutFile=\" line ")
    pass("OutFile=${shown}: CMake stops, naming tables/pwm/zp5.ini:1")
  else()
    fail("OutFile=${shown}: configure status ${status}")
  endif()
endforeach()
build(hostile-build)  # with the last name
set(build_status "${status}")
run(hostile-clean "${CMAKE_COMMAND}" --build "${build}" --target clean)
file(READ "${victim}" victim_text)
if(NOT build_status STREQUAL "0" AND victim_text STREQUAL "keep me\n"
   AND NOT EXISTS "${WORK}/newdir")
  pass("after the refused names, a build and a clean: the victim file is whole, no folder made "
       "outside the build tree")
else()
  fail("after the refused names: build status ${build_status}, the victim holds "
       "\"${victim_text}\", ${WORK}/newdir made: ${output}")
endif()
edit("${pwm_ini}" "${hostile}" "${pwm_text}")

# 12. ZP5_STRICT makes every table strict: a built tree whose pwm table has
#     a warning builds without it, and fails with it, before zp5 runs;
#     mended, it builds again.
run(configure-again "${CMAKE_COMMAND}" -S "${source}" -B "${build}")
edit("${pwm_ini}" "maxZP5=50\n" "maxZP5=50,5\n")
build(warning-not-strict)
set(loose_status "${status}")
run(strict-on "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -DZP5_STRICT=ON)
build(warning-strict)
if(loose_status STREQUAL "0" AND NOT status STREQUAL "0" AND output MATCHES "is STRICT"
   AND raw MATCHES "tables/pwm/zp5.ini:3:10: warning: " AND NOT EXISTS "${pwm_out}")
  pass("ZP5_STRICT=ON on a built tree: the pwm table's warning fails the build, no table left")
else()
  fail("ZP5_STRICT=ON: status without it ${loose_status}, with it ${status}: ${output}")
endif()
edit("${pwm_ini}" "maxZP5=50,5\n" "maxZP5=50\n")
build(strict-all-mended)
run(strict-off "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -DZP5_STRICT=OFF)
if(NOT status STREQUAL "0")
  fail("ZP5_STRICT=OFF again: status ${status}")
endif()

# 13. clean removes every file the package made at build time: nothing is
#     left in the tables' folders.
build(before-clean)
run(clean "${CMAKE_COMMAND}" --build "${build}" --target clean)
file(GLOB_RECURSE left LIST_DIRECTORIES false "${build}/zp5-tables/*" "${build}/tables/zp5-tables/*")
if(status STREQUAL "0" AND left STREQUAL "")
  pass("clean: no file left under zp5-tables/")
else()
  fail("clean: status ${status}, files left: ${left}")
endif()

if(failures)
  list(LENGTH failures n)
  message(FATAL_ERROR "${GENERATOR}: ${n} checks failed; build logs in ${logs}")
endif()
