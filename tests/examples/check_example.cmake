# check_example.cmake: regenerates one folder of examples/ with the built zp5
# in a scratch folder, then either compares the result with the expected file
# committed beside the configuration, or compiles it, as a file of its own
# with every warning an error, links it with consumer.c and checks that the
# compiled table holds the entries its rows show.
#
#   cmake -DEXE=<zp5> [-DEMU=<emulator;args>] -DEXAMPLE=<examples/name>
#         -DWORK=<scratch dir> -DMODE=output|compile [-DCRLF=ON]
#         [-DCOMPILER=<cc> -DSTANDARD=<c99|c++17> -DCONSUMER=<consumer.c>
#          -DSUFFIX=<.exe> -DLINK_FLAGS=<flags;...>] -P check_example.cmake
#
# The expected file of an output "name.ext" is "name.expected.ext". CRLF is ON
# where the target writes CR LF line ends (Windows); the expected files have LF.

cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../support/require_vars.cmake")
require_vars(EXE EXAMPLE WORK MODE)

# The output file's name: the value of the first "OutFile=" line.
file(STRINGS "${EXAMPLE}/zp5.ini" out_lines REGEX "^OutFile=")
if(NOT out_lines)
  message(FATAL_ERROR "${EXAMPLE}/zp5.ini has no OutFile= line")
endif()
list(GET out_lines 0 out_name)
string(REGEX REPLACE "^OutFile=" "" out_name "${out_name}")
string(REGEX REPLACE "\r$" "" out_name "${out_name}")
string(REGEX MATCH "\\.[^./]*$" extension "${out_name}")
string(REGEX REPLACE "\\.[^./]*$" "" stem "${out_name}")
set(expected_name "${stem}.expected${extension}")
set(expected "${EXAMPLE}/${expected_name}")
if(NOT EXISTS "${expected}")
  message(FATAL_ERROR "no expected output ${expected} beside ${EXAMPLE}/zp5.ini")
endif()

# Regenerate in a scratch folder that holds nothing but the configuration.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${EXAMPLE}/zp5.ini" DESTINATION "${WORK}")
execute_process(COMMAND ${EMU} "${EXE}"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
if(NOT rc STREQUAL "0" OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "zp5 on ${EXAMPLE}: status ${rc} (0 expected)\n"
    "stdout: ${out}\nstderr: ${err}")
endif()
set(generated "${WORK}/${out_name}")
if(NOT EXISTS "${generated}")
  message(FATAL_ERROR "zp5 on ${EXAMPLE} did not write ${out_name}")
endif()
if(CRLF)
  # Every line end must be CR LF (checked on the bytes: file(READ) as text
  # already turns CR LF into LF); the LF form is compared with the expected file.
  file(READ "${generated}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1 " pairs "${hex}")
  string(REPLACE "0d 0a " "" pairs "${pairs}")
  string(FIND "${pairs}" "0a " lone_lf)
  if(NOT lone_lf EQUAL -1)
    message(FATAL_ERROR "${out_name} has a line end without CR")
  endif()
  file(READ "${generated}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  set(generated "${WORK}/lf-${out_name}")
  file(WRITE "${generated}" "${text}")
endif()

if(MODE STREQUAL "output")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${expected}" "${generated}"
    RESULT_VARIABLE differs)
  if(differs)
    find_program(DIFF diff)
    if(DIFF)
      execute_process(COMMAND "${DIFF}" -u "${expected}" "${generated}" OUTPUT_VARIABLE shown)
    endif()
    message(FATAL_ERROR "${out_name} differs from ${expected_name}:\n${shown}")
  endif()
  return()
endif()

if(NOT MODE STREQUAL "compile")
  message(FATAL_ERROR "check_example.cmake: unknown MODE '${MODE}'")
endif()

# The entries the rows show, in address order.
file(STRINGS "${generated}" rows REGEX "^   [0-9]+,?\t/\\* ")
set(shown_entries "")
foreach(row IN LISTS rows)
  string(REGEX MATCH "[0-9]+" entry "${row}")
  string(APPEND shown_entries "${entry}\n")
endforeach()
list(LENGTH rows row_count)
if(NOT row_count EQUAL 256)
  message(FATAL_ERROR "${out_name} shows ${row_count} rows, not 256")
endif()

# The table's name, from the line that opens its definition.
file(STRINGS "${generated}" opening REGEX "([A-Za-z_][A-Za-z0-9_]*)\\[256\\] = \\{")
if(NOT opening MATCHES "([A-Za-z_][A-Za-z0-9_]*)\\[256\\] = \\{")
  message(FATAL_ERROR "${out_name} defines no array of 256 entries")
endif()
set(table_name "${CMAKE_MATCH_1}")

# A .c table is compiled as a file of its own and declared by the header
# beside it (name.h for name.c); a header table is included twice, which
# only an include guard survives. Both sources get a name their language
# expects, so that neither compiler needs to be told the language.
set(language_suffix ".c")
if(STANDARD MATCHES "^c\\+\\+")
  set(language_suffix ".cpp")
endif()
set(flags -std=${STANDARD} -pedantic -Wall -Wextra -Werror)
set(sources "${WORK}/consumer${language_suffix}")
configure_file("${CONSUMER}" "${WORK}/consumer${language_suffix}" COPYONLY)
if(out_name MATCHES "\\.(h|hpp|hh)$")
  set(defines "-DZP5_TABLE_HEADER=\"${out_name}\"" -DZP5_TABLE_IS_TABLE)
else()
  get_filename_component(header "${stem}.h" NAME)
  if(NOT EXISTS "${EXAMPLE}/${header}")
    message(FATAL_ERROR "${EXAMPLE} has no ${header} declaring the table of ${out_name}")
  endif()
  configure_file("${EXAMPLE}/${header}" "${WORK}/${header}" COPYONLY)
  set(defines "-DZP5_TABLE_HEADER=\"${header}\"")
  configure_file("${generated}" "${WORK}/table${language_suffix}" COPYONLY)
  list(APPEND sources "${WORK}/table${language_suffix}")
endif()
list(APPEND defines "-DZP5_TABLE=${table_name}")

# Each source alone first: a warning in the table's own file must show.
foreach(file IN LISTS sources)
  execute_process(
    COMMAND ${COMPILER} ${flags} ${defines} -I "${WORK}" -c "${file}" -o "${file}.o"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "${file} (from ${out_name}) does not compile as ${STANDARD} "
      "with ${flags}:\n${out}${err}")
  endif()
endforeach()
set(objects "${sources}")
list(TRANSFORM objects APPEND ".o")
set(program "${WORK}/consumer${SUFFIX}")
execute_process(
  COMMAND ${COMPILER} ${objects} -o "${program}" ${LINK_FLAGS}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "the ${STANDARD} consumer of ${out_name} does not link:\n${out}${err}")
endif()

execute_process(COMMAND ${EMU} "${program}"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE printed ERROR_VARIABLE err TIMEOUT 20)
string(REPLACE "\r\n" "\n" printed "${printed}")
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "the ${STANDARD} consumer of ${out_name} ended with status ${rc}:\n${err}")
endif()
if(NOT printed STREQUAL shown_entries)
  file(WRITE "${WORK}/compiled-entries.txt" "${printed}")
  file(WRITE "${WORK}/shown-entries.txt" "${shown_entries}")
  message(FATAL_ERROR "the ${STANDARD} build of ${out_name} holds other entries than its rows "
    "show: compare ${WORK}/compiled-entries.txt with ${WORK}/shown-entries.txt")
endif()
