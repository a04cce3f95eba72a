# Linux armhf (32-bit ARM, hard float: the 32-bit Raspberry Pi system) with
# Debian's g++-arm-linux-gnueabihf, the tests run under qemu-arm (qemu-user).
# A 32-bit target: there is no builtin 128-bit type.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(zp5_triplet arm-linux-gnueabihf)
set(zp5_qemu_arch arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
