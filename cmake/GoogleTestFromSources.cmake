# GoogleTest built from its sources with the project's compiler and C++
# library: Debian's googletest package (pulled in by libgtest-dev) ships them
# in /usr/src/googletest. A cross build needs it, since the installed
# libraries are for the build machine, and so does a build with libc++, since
# they are built against libstdc++. The targets get the names that
# find_package(GTest) gives (GoogleTest 1.12 names them so itself).
set(VANTRELO_GOOGLETEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${VANTRELO_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${VANTRELO_GOOGLETEST_SOURCE}: install libgtest-dev")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VANTRELO_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(target gtest gtest_main)
  # GoogleTest's own code is not held to this project's warnings.
  set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS -w)
  if(NOT TARGET GTest::${target})
    add_library(GTest::${target} ALIAS ${target})
  endif()
endforeach()
