# make_sw.cmake: writes the playground's service worker from sw.js, with the
# list of the page's files and a hash of their contents, so that a page with
# other files gets a new worker and a new cache.
#
#   cmake -DTEMPLATE=<sw.js> -DDIR=<build>/playground -DASSETS=<a,b,...> -P make_sw.cmake

cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" ASSETS "${ASSETS}")
set(hashes "")
set(names "")
foreach(asset IN LISTS ASSETS)
  file(SHA256 "${DIR}/${asset}" hash)
  string(APPEND hashes "${asset} ${hash}\n")
  list(APPEND names "${asset}")
endforeach()
string(SHA256 ASSETS_HASH "${hashes}")
string(SUBSTRING "${ASSETS_HASH}" 0 16 ASSETS_HASH)
list(JOIN names "," ASSETS)
configure_file("${TEMPLATE}" "${DIR}/sw.js" @ONLY)
