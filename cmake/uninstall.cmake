# cmake -DMANIFEST=.../install_manifest.txt -P uninstall.cmake
# Removes every file the install that wrote MANIFEST put in place. An install
# into DESTDIR lists its paths without it, so the same DESTDIR is needed
# here. Directories stay: an install does not record which of them it made.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "no ${MANIFEST}: nothing was installed from this build")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(listed IN LISTS files)
  set(installed "$ENV{DESTDIR}${listed}")
  if(IS_SYMLINK "${installed}" OR EXISTS "${installed}")
    message(STATUS "Removing: ${installed}")
    file(REMOVE "${installed}")
    if(IS_SYMLINK "${installed}" OR EXISTS "${installed}")
      message(FATAL_ERROR "could not remove ${installed}")
    endif()
  else()
    message(STATUS "Already gone: ${installed}")
  endif()
endforeach()
