# check_size.cmake: fails when the playground's files (the page and its
# module, everything a browser loads) together exceed LIMIT bytes.
#
#   cmake -DDIR=<build>/playground -DLIMIT=<bytes> -P check_size.cmake

cmake_minimum_required(VERSION 3.25)

file(GLOB files "${DIR}/*")
set(total 0)
foreach(file IN LISTS files)
  file(SIZE "${file}" size)
  get_filename_component(name "${file}" NAME)
  message(STATUS "${name}: ${size} bytes")
  math(EXPR total "${total} + ${size}")
endforeach()
# What a server that compresses sends: the files as one gzip archive.
string(RANDOM LENGTH 8 tag)
set(archive "${DIR}/../playground-size-${tag}.tar.gz")
file(ARCHIVE_CREATE OUTPUT "${archive}" PATHS ${files} FORMAT gnutar COMPRESSION GZip)
file(SIZE "${archive}" gzipped)
file(REMOVE "${archive}")
message(STATUS "total: ${total} bytes (${gzipped} gzipped), limit ${LIMIT}")
if(NOT files OR total GREATER LIMIT)
  message(FATAL_ERROR "the playground is ${total} bytes, more than ${LIMIT}")
endif()
