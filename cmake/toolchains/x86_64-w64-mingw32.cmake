# Windows x86-64 with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix), the
# tests run under Debian's wine64. Linked statically, so zp5.exe needs no DLL
# beside it (it imports only KERNEL32.dll and msvcrt.dll).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(zp5_triplet x86_64-w64-mingw32)
set(zp5_compiler_suffix -posix)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

set(CMAKE_RC_COMPILER ${zp5_triplet}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# wine64 itself, not Debian's `wine` wrapper script: one process less per test.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
