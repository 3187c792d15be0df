# Cross build for 64-bit RISC-V (riscv64, whose long double is the 128-bit
# format) with Debian's g++-riscv64-linux-gnu; every target program, the test
# programs included, runs under qemu-user with the target's libraries.
#   cmake -S . -B build-cross-riscv64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/riscv64-linux-gnu.cmake
set(VANTRELO_CROSS_TRIPLET riscv64-linux-gnu)
set(VANTRELO_CROSS_PROCESSOR riscv64)
set(VANTRELO_CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
