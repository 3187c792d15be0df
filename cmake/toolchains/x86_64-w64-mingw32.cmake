# Cross build for 64-bit Windows (vantrelo.exe) with Debian's MinGW-w64
# compiler in its POSIX threads flavour (g++-mingw-w64-x86-64-posix), linked
# statically: the program needs no DLL beside the system's own. Every target
# program, the test programs included, runs under Wine.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTRELO_WINDOWS_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTRELO_WINDOWS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTRELO_WINDOWS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTRELO_WINDOWS_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VANTRELO_WINDOWS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test programs too are linked statically, so that Wine needs no
# libstdc++ or libgcc DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(VANTRELO_WINE_PROGRAM NAMES wine wine64 NO_CMAKE_FIND_ROOT_PATH)
if(NOT VANTRELO_WINE_PROGRAM)
  message(FATAL_ERROR "wine is missing: tools/install-build-dependencies windows")
endif()
# Wine's own prefix (its C: drive and registry) inside the build tree, made
# at the first run, and without Wine's debugging messages.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
                                  ${VANTRELO_WINE_PROGRAM})
