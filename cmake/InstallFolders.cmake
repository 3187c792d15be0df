# The first step of every installation: makes each folder of
# VANTRELO_INSTALL_FOLDERS (relative to the prefix), and each folder above it,
# that is not there yet, as rwxr-xr-x whatever the umask (CMake's own folders
# follow the umask), below $DESTDIR when it is set. An installation of
# `cmake --install` (make install) records the folders it made in
# VANTRELO_FOLDER_LIST, one absolute path a line without DESTDIR, as
# install_manifest.txt names the files, so that make uninstall removes those
# and no other; a later installation adds to the list. CPack's installation
# into its own staging tree, which CPack makes down to the prefix itself,
# records nothing and sets every folder of the tree so.
set(made)
foreach(folder IN LISTS VANTRELO_INSTALL_FOLDERS)
  set(path "")
  string(REGEX REPLACE "^/" "" relative_folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  string(REPLACE "/" ";" steps "${relative_folder}")
  foreach(step IN LISTS steps)
    string(APPEND path "/${step}")
    if(NOT IS_DIRECTORY "$ENV{DESTDIR}${path}" OR NOT CMAKE_SCRIPT_MODE_FILE)
      file(MAKE_DIRECTORY "$ENV{DESTDIR}${path}")
      file(CHMOD "$ENV{DESTDIR}${path}" DIRECTORY_PERMISSIONS
           OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
      list(APPEND made "${path}")
    endif()
  endforeach()
endforeach()
if(NOT CMAKE_SCRIPT_MODE_FILE)  # CPack
  return()
endif()
if(EXISTS "${VANTRELO_FOLDER_LIST}")
  file(STRINGS "${VANTRELO_FOLDER_LIST}" recorded)
  list(APPEND made ${recorded})
endif()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" text)
file(WRITE "${VANTRELO_FOLDER_LIST}" "${text}\n")
