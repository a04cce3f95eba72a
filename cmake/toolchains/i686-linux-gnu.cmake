# Linux i686 (32-bit x86) with Debian's g++-i686-linux-gnu, the tests run under
# qemu-i386 (qemu-user). The default flags keep double arithmetic on the x87
# unit (FLT_EVAL_METHOD 2: excess precision), and there is no builtin 128-bit
# type, so this target shows that no number depends on either.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The host's GTestConfig.cmake must not be taken: its libraries are x86-64.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L: where the emulated loader and libraries of the target live.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /usr/i686-linux-gnu)
