# make uninstall: removes every file that the last installation from this
# build directory put in place, as its install_manifest.txt lists them, below
# $DESTDIR when it is set (the list does not hold it: give the same DESTDIR).
# Directories are left, as they may hold other files.
#   [DESTDIR=…] cmake -DMANIFEST=<build>/install_manifest.txt -P Uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "nothing to uninstall: no ${MANIFEST} (make install writes it)")
endif()
file(STRINGS "${MANIFEST}" installed_files)
foreach(listed IN LISTS installed_files)
  set(installed "$ENV{DESTDIR}${listed}")
  if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
    message(STATUS "Removing: ${installed}")
    file(REMOVE "${installed}")
    if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
      message(FATAL_ERROR "could not remove ${installed}")
    endif()
  else()
    message(STATUS "Not there: ${installed}")
  endif()
endforeach()
