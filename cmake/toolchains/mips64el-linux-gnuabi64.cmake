# Cross build for 64-bit little-endian MIPS with the n64 ABI (mips64el, whose
# long double is the 128-bit format) with Debian's
# g++-mips64el-linux-gnuabi64; every target program, the test programs
# included, runs under qemu-user with the target's libraries.
#   cmake -S . -B build-cross-mips64el -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mips64el-linux-gnuabi64.cmake
set(VANTRELO_CROSS_TRIPLET mips64el-linux-gnuabi64)
set(VANTRELO_CROSS_PROCESSOR mips64)
set(VANTRELO_CROSS_QEMU qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
