# Cross build for 32-bit ARM with hardware floating point (armhf, as on 32-bit
# Raspberry Pi systems; long double is double there) with Debian's
# g++-arm-linux-gnueabihf; every target program, the test programs included,
# runs under qemu-user with the target's libraries.
#   cmake -S . -B build-cross-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
set(VANTRELO_CROSS_TRIPLET arm-linux-gnueabihf)
set(VANTRELO_CROSS_PROCESSOR arm)
set(VANTRELO_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)

