# The program is linked as a static PIE: the C and C++ run-times are part of
# it. A script calls the calculator once for each computation, so its start-up
# is its speed; a dynamically linked program spends most of a redirected run
# in the dynamic loader, mapping and relocating libstdc++, libm, libgcc_s and
# libc. Linked statically, a whole redirected run takes less time than
# /bin/true and less than 1 MiB of memory (bench/start_up_bench measures both).
#
# A static PIE rather than a plain static program: its image is still placed
# at a random address, as every program of the system is; that costs about
# 0.1 MiB of relocated pages and no measurable time. Where the C library has
# no static PIE start-up (Debian's armhf), a plain static program.
# --gc-sections leaves out the parts of the static libraries that nothing
# reaches.
#
# On Windows a plain static program (-static): the C and C++ run-times of
# MinGW-w64 are part of it, and it needs no DLL beside the system's own.
#
# The sanitizers' run-times are shared libraries, so a sanitized build links
# dynamically; so does a build with VANTRELO_STATIC=OFF.
if(VANTRELO_SANITIZE)
  set(vantrelo_static_default OFF)
else()
  set(vantrelo_static_default ON)
endif()
option(VANTRELO_STATIC "Link the program statically, as a static PIE (not with VANTRELO_SANITIZE)"
       ${vantrelo_static_default})

if(VANTRELO_STATIC)
  if(VANTRELO_SANITIZE)
    message(FATAL_ERROR "VANTRELO_STATIC and VANTRELO_SANITIZE exclude each other: the sanitizer "
                        "run-times are shared libraries. Configure with -DVANTRELO_STATIC=OFF.")
  endif()
  include(CheckLinkerFlag)
  if(NOT WIN32)
    check_linker_flag(CXX "-static-pie;-fPIE" VANTRELO_STATIC_PIE_LINKS)
  endif()
  if(VANTRELO_STATIC_PIE_LINKS)
    # Every object of the program must be position-independent: most
    # compilers make it so by default, this makes sure.
    add_compile_options(-fPIE)
    set(VANTRELO_STATIC_LINK -static-pie)
  else()
    check_linker_flag(CXX -static VANTRELO_STATIC_LINKS)
    if(NOT VANTRELO_STATIC_LINKS)
      message(FATAL_ERROR "A static program cannot be linked here (are the static C and C++ libraries, "
                          "libc.a and libstdc++.a, or libc++.a and libc++abi.a with -stdlib=libc++, installed? "
                          "tools/install-build-dependencies program, or clang). "
                          "Configure with -DVANTRELO_STATIC=OFF for a dynamically linked program.")
    endif()
    set(VANTRELO_STATIC_LINK -static)
  endif()
endif()

# The start-up order: a static program's pages are those of its file, and the
# kernel maps them up to 64 KiB at a time around each page fault. Spread over
# the whole image, the few functions and tables that a run reaches make most of
# the program resident. cmake/start_up_order.ld (made by `make start-up-order`)
# packs the code of a redirected run and of a run at a terminal, the C
# library's start-up included, into one output section before .text, and the
# constants they read into one after .rodata: a run then costs a few such
# windows. -ffunction-sections and -fdata-sections give each function and
# table of the program a section of its own to place. The order was measured
# on x86-64 GNU/Linux, so it is used there only; a name in it that a build
# lacks is ignored by the linker.
option(VANTRELO_LINK_MAP "Write the program's link map beside it (PROGRAM.map), for tools/make-start-up-order" OFF)
set(VANTRELO_START_UP_ORDER ${PROJECT_SOURCE_DIR}/cmake/start_up_order.ld)
if(VANTRELO_STATIC AND NOT WIN32 AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  check_linker_flag(CXX "-Wl,-T,${VANTRELO_START_UP_ORDER}" VANTRELO_START_UP_ORDER_LINKS)
  if(VANTRELO_START_UP_ORDER_LINKS)
    add_compile_options(-ffunction-sections -fdata-sections)
  endif()
endif()

# vantrelo_link_program(TARGET): links an executable as the program is linked.
function(vantrelo_link_program target)
  if(VANTRELO_STATIC)
    target_link_options(${target} PRIVATE ${VANTRELO_STATIC_LINK} -Wl,--gc-sections)
  endif()
  if(VANTRELO_START_UP_ORDER_LINKS)
    target_link_options(${target} PRIVATE "-Wl,-T,${VANTRELO_START_UP_ORDER}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VANTRELO_START_UP_ORDER})
  endif()
  if(VANTRELO_LINK_MAP)
    target_link_options(${target} PRIVATE "-Wl,-Map=$<TARGET_FILE:${target}>.map")
  endif()
endfunction()
