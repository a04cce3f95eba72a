# lint.cmake: the playground's JavaScript parsed by Node (node --check) and
# linted by ESLint (eslint.config.js, from web/node_modules: npm ci).
#
#   cmake -DNODE=<node> -DWEB=<source>/web -P lint.cmake

cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE files RELATIVE "${WEB}" "${WEB}/*.js" "${WEB}/*.mjs")
list(FILTER files EXCLUDE REGEX "^node_modules/")
list(SORT files)
foreach(file IN LISTS files)
  execute_process(COMMAND "${NODE}" --check "${file}" WORKING_DIRECTORY "${WEB}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "node --check ${file} failed")
  endif()
endforeach()
list(LENGTH files count)
message(STATUS "node --check: ${count} files")
execute_process(COMMAND "${NODE}" node_modules/eslint/bin/eslint.js --max-warnings=0 .
  WORKING_DIRECTORY "${WEB}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "eslint found faults (above)")
endif()
message(STATUS "eslint: no findings")
