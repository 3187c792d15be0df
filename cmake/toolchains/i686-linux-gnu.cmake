# Cross build for 32-bit x86 (i386) with Debian's g++-i686-linux-gnu, its
# programs run under qemu-user. Debian's i386 compiler does its double
# arithmetic on the x87 unit, in extended precision; the flags choose SSE2.
#   cmake -S . -B build-cross-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-linux-gnu.cmake
set(VANTRELO_CROSS_TRIPLET i686-linux-gnu)
set(VANTRELO_CROSS_PROCESSOR i686)
set(VANTRELO_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
