# Cross build for IBM Z (s390x: big-endian, its long double the 128-bit
# format) with Debian's g++-s390x-linux-gnu; every target program, the test
# programs included, runs under qemu-user with the target's libraries.
#   cmake -S . -B build-cross-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x-linux-gnu.cmake
set(VANTRELO_CROSS_TRIPLET s390x-linux-gnu)
set(VANTRELO_CROSS_PROCESSOR s390x)
set(VANTRELO_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
