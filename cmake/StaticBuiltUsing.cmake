# vantrelo_static_built_using(VARIABLE): the source packages of the static
# libraries linked into the program, as Debian's Static-Built-Using field
# names them: "glibc (= 2.36-9), gcc-12 (= 12.2.0-14)". Each library is the
# file the compiler links (-print-file-name), its package the one dpkg says
# owns that file, and its source package and version dpkg's. Empty for a
# program that is not linked statically, or where dpkg knows none of them.
function(vantrelo_static_built_using variable)
  set(${variable} "" PARENT_SCOPE)
  find_program(VANTRELO_DPKG_QUERY dpkg-query)
  if(NOT VANTRELO_STATIC OR WIN32 OR NOT VANTRELO_DPKG_QUERY)
    return()
  endif()
  set(sources)
  foreach(library IN ITEMS libc.a libm.a libstdc++.a libgcc.a libgcc_eh.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${CMAKE_CXX_FLAGS} -print-file-name=${library}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      continue()  # not linked (libc++ in place of libstdc++), or not a file of the compiler's
    endif()
    file(REAL_PATH "${path}" path)
    execute_process(COMMAND ${VANTRELO_DPKG_QUERY} -S "${path}" OUTPUT_VARIABLE owner
                    RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
      continue()
    endif()
    string(REGEX REPLACE ":.*" "" owner "${owner}")  # "libc6-dev:amd64: /usr/lib/…" → libc6-dev
    execute_process(COMMAND ${VANTRELO_DPKG_QUERY} -W "-f=\${source:Package} (= \${source:Version})" ${owner}
                    OUTPUT_VARIABLE source RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND source)
      list(APPEND sources "${source}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES sources)
  list(JOIN sources ", " field)
  set(${variable} "${field}" PARENT_SCOPE)
endfunction()
