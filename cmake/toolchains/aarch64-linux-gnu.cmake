# Cross build for 64-bit ARM (aarch64, whose long double is the 128-bit
# format) with Debian's g++-aarch64-linux-gnu; every target program, the test
# programs included, runs under qemu-user with the target's libraries.
#   cmake -S . -B build-cross-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(VANTRELO_CROSS_TRIPLET aarch64-linux-gnu)
set(VANTRELO_CROSS_PROCESSOR aarch64)
set(VANTRELO_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
