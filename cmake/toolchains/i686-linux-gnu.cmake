# Cross build for 32-bit x86 (i686) with Debian's g++-i686-linux-gnu, its
# programs run under qemu-user. The build itself asks for SSE2 doubles on
# 32-bit x86 (cmake/DoubleArithmetic.cmake), as it does on a native build.
#   cmake -S . -B build-cross-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-linux-gnu.cmake
set(VANTRELO_CROSS_TRIPLET i686-linux-gnu)
set(VANTRELO_CROSS_PROCESSOR i686)
set(VANTRELO_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
