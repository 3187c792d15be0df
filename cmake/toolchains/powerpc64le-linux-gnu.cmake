# Cross build for 64-bit little-endian POWER (ppc64el, whose long double is
# the IBM pair of doubles in Debian's compiler) with Debian's
# g++-powerpc64le-linux-gnu; every target program, the test programs
# included, runs under qemu-user with the target's libraries.
#   cmake -S . -B build-cross-ppc64el -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/powerpc64le-linux-gnu.cmake
set(VANTRELO_CROSS_TRIPLET powerpc64le-linux-gnu)
set(VANTRELO_CROSS_PROCESSOR ppc64le)
set(VANTRELO_CROSS_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
