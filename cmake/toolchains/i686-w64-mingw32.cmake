# Windows i686 (32-bit) with Debian's mingw-w64 (g++-mingw-w64-i686-posix), the
# tests run under 32-bit wine (wine32:i386). Linked statically, so zp5.exe
# needs no DLL beside it. Double arithmetic runs on the x87 unit, as on
# i686 Linux.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The host's GTestConfig.cmake must not be taken: its libraries are ELF.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The 32-bit loader itself (Debian's wine64 cannot run 32-bit programs), not
# the `wine` wrapper script: one process less per test.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
