# `cpack -G DEB` in the build directory: a Debian package of what the install
# puts in place, under /usr, with the program stripped and its dependencies
# computed from the binary (dpkg-shlibdeps, package dpkg-dev). Its copyright
# file, docs/copyright, carries the licence of LICENSE in Debian's
# machine-readable form.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spiegel)
set(CPACK_PACKAGE_VENDOR "The spiegel developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "${SPIEGEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "A text-mode viewer for Pascal source files with a German user interface,
made for the 80-column colour text screen of a PC and run in any terminal:
syntax colours, a status bar and a key bar, search, tab widths, visible
blanks and line ends, code page 437, ANSI and UTF-8 text, and the mouse.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SPIEGEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
