# The options of cmake/DoubleArithmetic.cmake for each kind of target: SSE2
# doubles wherever the target is 32-bit x86, nothing anywhere else.
#   cmake -DSOURCE_DIR=… -P tests/double_arithmetic_flags_test.cmake
include(${SOURCE_DIR}/cmake/DoubleArithmetic.cmake)

# processor, pointer size, the options expected (sse2: -msse2 -mfpmath=sse;
# none: no option)
set(cases
    i686 4 sse2  i586 4 sse2  i386 4 sse2  x86 4 sse2  X86 4 sse2  x86_64 4 sse2  AMD64 4 sse2
    x86_64 8 none  AMD64 8 none  aarch64 8 none  arm 4 none  armv7l 4 none
    mips64 8 none  ppc64le 8 none  riscv64 8 none  s390x 8 none)
set(failures 0)
while(cases)
  list(POP_FRONT cases processor pointer_size expected)
  if(expected STREQUAL "sse2")
    set(expected "-msse2;-mfpmath=sse")
  elseif(expected STREQUAL "none")
    set(expected "")
  endif()
  vantrelo_double_arithmetic_flags("${processor}" "${pointer_size}" flags)
  if(NOT flags STREQUAL expected)
    message("${processor} with ${pointer_size}-byte pointers: \"${flags}\", expected \"${expected}\"")
    math(EXPR failures "${failures} + 1")
  endif()
endwhile()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} wrong")
endif()
