# The archive a Windows user downloads: vantrelo.exe, and the README and the
# licence as text files with CR LF line ends (README.txt, LICENSE.txt), each
# with the time of SOURCE_DATE_EPOCH when it is set.
#   cmake -DPROGRAM=<vantrelo.exe> -DSOURCES=<source dir> -DFOLDER=<staging folder> -DZIP=<zip> -P WindowsZip.cmake
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
file(COPY_FILE "${PROGRAM}" "${FOLDER}/vantrelo.exe")
foreach(pair IN ITEMS "README.md|README.txt" "LICENSE|LICENSE.txt")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  file(READ "${SOURCES}/${from}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${FOLDER}/${to}" "${text}")
endforeach()
set(time)
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  string(TIMESTAMP date "%Y-%m-%d %H:%M:%S UTC" UTC)  # the time of SOURCE_DATE_EPOCH
  set(time "--mtime=${date}")
endif()
file(REMOVE "${ZIP}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}" --format=zip ${time} vantrelo.exe README.txt LICENSE.txt
                WORKING_DIRECTORY "${FOLDER}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the archive ${ZIP} could not be made")
endif()
