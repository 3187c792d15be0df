# GoogleTest for a cross build: Debian's googletest package (pulled in by
# libgtest-dev) ships its sources in /usr/src/googletest; they are built here
# with the cross compiler, since the installed libraries are for the build
# machine. The targets get the names that find_package(GTest) gives
# (GoogleTest 1.12 names them so itself).
set(VANTRELO_GOOGLETEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources, for cross builds")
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
