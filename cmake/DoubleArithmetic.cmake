# The calculator's doubles must be evaluated as IEEE doubles, each operation
# rounded to 53 bits (real/ieee_double_arithmetic.h refuses anything else at
# build time). On 32-bit x86 the compilers do double arithmetic on the x87
# unit, in extended precision, unless told to use SSE2: there the build asks
# for SSE2 itself, on a native build as on a cross build. A processor without
# SSE2 (older than the Pentium 4 or Athlon 64) cannot run the program.
#
#   vantrelo_double_arithmetic_flags(PROCESSOR POINTER_SIZE RESULT)
# sets RESULT to the compile options for a target of that CMAKE_SYSTEM_PROCESSOR
# and CMAKE_SIZEOF_VOID_P: `-msse2 -mfpmath=sse` on x86 with 4-byte pointers
# (i386 to i686, Windows' x86, and x86-64 compilers building for 32 bits),
# nothing elsewhere.
function(vantrelo_double_arithmetic_flags processor pointer_size result)
  set(flags)
  if(processor MATCHES "^([iI][3-6]86|[xX]86|x86_64|AMD64|amd64)$" AND pointer_size EQUAL 4)
    set(flags -msse2 -mfpmath=sse)
  endif()
  set(${result} "${flags}" PARENT_SCOPE)
endfunction()
