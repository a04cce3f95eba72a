# Linux riscv64 with Debian's g++-riscv64-linux-gnu, the tests run under
# qemu-riscv64 (qemu-user).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(zp5_triplet riscv64-linux-gnu)
set(zp5_qemu_arch riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
