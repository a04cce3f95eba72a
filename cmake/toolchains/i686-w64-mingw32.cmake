# Windows i686 (32-bit) with Debian's mingw-w64 (g++-mingw-w64-i686-posix), the
# tests run under 32-bit wine (wine32:i386). Linked statically, so zp5.exe
# needs no DLL beside it. Double arithmetic runs on the x87 unit, as on
# i686 Linux.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(zp5_triplet i686-w64-mingw32)
set(zp5_compiler_suffix -posix)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

set(CMAKE_RC_COMPILER ${zp5_triplet}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The 32-bit loader itself (Debian's wine64 cannot run 32-bit programs), not
# the `wine` wrapper script: one process less per test.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
