# Linux aarch64 with Debian's g++-aarch64-linux-gnu, the tests run under
# qemu-aarch64 (qemu-user). long double is IEEE quad there, so this target
# shows that the extended-precision rows do not lean on the host's long double.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(zp5_triplet aarch64-linux-gnu)
set(zp5_qemu_arch aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
