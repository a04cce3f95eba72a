# make_core_js.cmake: writes the playground's zp5-core.js, one function
# whose body is the module's glue (zp5.js, the WebAssembly inside) followed
# by the worker's code (worker.js). The page starts the function's text as
# a worker made from a Blob: a worker file of its own would not load from a
# local file, and the module is shipped once.
#
#   cmake -DMODULE=<zp5.js> -DWORKER=<worker.js> -DOUT=<zp5-core.js> -P make_core_js.cmake

cmake_minimum_required(VERSION 3.25)

file(READ "${MODULE}" module)
file(READ "${WORKER}" worker)
file(WRITE "${OUT}"
  "// Made by make_core_js.cmake from zp5.js and worker.js: the page runs this\n"
  "// function's text as its worker.\n"
  "function zp5CoreWorker() {\n${module}\n${worker}}\n")
