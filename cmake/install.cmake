# `cmake --install build [--prefix DIR] [--strip]` (prefix /usr/local): the
# program, its manual page, and its copyright and changelog under
# share/doc/spiegel. The page is German like the program, and the only one, so
# it goes to the default section where `man spiegel` finds it in every
# locale. `cmake --build build --target uninstall` removes what the last
# install put in place.
include(GNUInstallDirs)

# Everything installed is one component, so that the install test can install
# it all with --component and leave install_manifest.txt, which the uninstall
# target reads, to the user's own install.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME spiegel)

# The page and the changelog go compressed, as Debian keeps them (gzip -9n:
# no name or time in the header, so the same text gives the same bytes); the
# page's header names the version of project().
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(SPIEGEL_MANUAL_PAGE ${PROJECT_BINARY_DIR}/spiegel.1.gz)
add_custom_command(
  OUTPUT ${SPIEGEL_MANUAL_PAGE}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/docs/spiegel.1 -DOUTPUT=${SPIEGEL_MANUAL_PAGE}
          -DVERSION=${PROJECT_VERSION} -DGZIP=${GZIP_EXECUTABLE} -P ${CMAKE_CURRENT_LIST_DIR}/compress.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/spiegel.1 ${CMAKE_CURRENT_LIST_DIR}/compress.cmake
  COMMENT "Compressing the manual page"
  VERBATIM)

# A changelog in Debian's form, which a package must have; its one entry is
# this version, dated by SOURCE_DATE_EPOCH when that is set.
string(TIMESTAMP SPIEGEL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(SPIEGEL_MAINTAINER "spiegel maintainers <spiegel@example.org>"
    CACHE STRING "The maintainer named in the package and its changelog")
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
set(SPIEGEL_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${SPIEGEL_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_BINARY_DIR}/changelog -DOUTPUT=${SPIEGEL_CHANGELOG}
          -DGZIP=${GZIP_EXECUTABLE} -P ${CMAKE_CURRENT_LIST_DIR}/compress.cmake
  DEPENDS ${PROJECT_BINARY_DIR}/changelog ${CMAKE_CURRENT_LIST_DIR}/compress.cmake
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(spiegel_documents ALL DEPENDS ${SPIEGEL_MANUAL_PAGE} ${SPIEGEL_CHANGELOG})

install(TARGETS spiegel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${SPIEGEL_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright ${SPIEGEL_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  COMMENT "Removing what the last install put in place"
  VERBATIM)
