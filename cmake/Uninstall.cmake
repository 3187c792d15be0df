# make uninstall: removes every file that the last installation from this
# build directory put in place, as its install_manifest.txt lists them, below
# $DESTDIR when it is set (the lists do not hold it: give the same DESTDIR),
# then each folder of install_folders.txt (the folders the installations
# made) that is left empty, the deepest first. A listed file that is not
# there is an error: the status is 1, after the others are removed.
#   [DESTDIR=…] cmake -DMANIFEST=<build>/install_manifest.txt -DFOLDERS=<build>/install_folders.txt -P Uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "nothing to uninstall: no ${MANIFEST} (make install writes it)")
endif()
file(STRINGS "${MANIFEST}" installed_files)
set(missing)
foreach(listed IN LISTS installed_files)
  set(installed "$ENV{DESTDIR}${listed}")
  if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
    message(STATUS "Removing: ${installed}")
    file(REMOVE "${installed}")
    if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
      message(FATAL_ERROR "could not remove ${installed}")
    endif()
  else()
    list(APPEND missing "${installed}")
  endif()
endforeach()

set(folders)
if(EXISTS "${FOLDERS}")
  file(STRINGS "${FOLDERS}" folders)
endif()
# The deepest first: a longer path is never the parent of a shorter one.
list(SORT folders ORDER DESCENDING)
foreach(listed IN LISTS folders)
  set(folder "$ENV{DESTDIR}${listed}")
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(GLOB entries "${folder}/*" "${folder}/.*")
    if(NOT entries)
      message(STATUS "Removing: ${folder}/")
      file(REMOVE_RECURSE "${folder}")  # empty, as just seen
    endif()
  endif()
endforeach()

if(missing)
  list(JOIN missing "\n  " names)
  message(FATAL_ERROR "not there, so not removed (was it installed below another DESTDIR?):\n  ${names}")
endif()
file(REMOVE "${FOLDERS}")
