# Linux s390x with Debian's g++-s390x-linux-gnu, the tests run under
# qemu-s390x (qemu-user). s390x is big-endian: byte order must never matter.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(zp5_triplet s390x-linux-gnu)
set(zp5_qemu_arch s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
