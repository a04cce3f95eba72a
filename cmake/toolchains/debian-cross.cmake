# What every cross toolchain file here shares, included by each after it has
# set zp5_triplet (and, for Windows, zp5_compiler_suffix; for Linux,
# zp5_qemu_arch): Debian's <triplet>-gcc and -g++, the target's own tree
# for libraries, headers and packages, and qemu-user for Linux targets.
set(CMAKE_C_COMPILER ${zp5_triplet}-gcc${zp5_compiler_suffix})
set(CMAKE_CXX_COMPILER ${zp5_triplet}-g++${zp5_compiler_suffix})

set(CMAKE_FIND_ROOT_PATH /usr/${zp5_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The host's GTestConfig.cmake must not be taken: its libraries are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(zp5_qemu_arch)
  # -L: where the emulated loader and libraries of the target live.
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${zp5_qemu_arch} -L /usr/${zp5_triplet})
endif()
