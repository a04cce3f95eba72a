# Linux i686 (32-bit x86) with Debian's g++-i686-linux-gnu, the tests run under
# qemu-i386 (qemu-user). The default flags keep double arithmetic on the x87
# unit (FLT_EVAL_METHOD 2: excess precision), and there is no builtin 128-bit
# type, so this target shows that no number depends on either.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(zp5_triplet i686-linux-gnu)
set(zp5_qemu_arch i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
