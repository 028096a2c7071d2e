# The Debian package: `cpack` (or `cpack -G DEB`) in a build tree makes
# kolmira_<version>_<arch>.deb of what Install.cmake installs, under /usr,
# plus what Debian asks of every package: /usr/share/doc/kolmira/copyright
# and changelog.gz, gzipped manual pages, stripped binaries
# (cmake/debian/StagePackage.cmake does that to the package's staging tree
# only, so `cmake --install` is unchanged).
#
# Dependencies: dpkg-shlibdeps reads the binaries for their shared
# libraries; the one thing the program needs that no binary links is the
# font. The captions are laid out for the design face's metrics, which Ume P
# Gothic (fonts-horai-umefont) has; with IPAPGothic, the fallback, a label
# such as "Version 1.00" is 94 px wide in its 82-px box. So Ume is a
# dependency and IPA only a recommendation.

set(KOLMIRA_PACKAGE_MAINTAINER "Kolmira developers <dev@kolmira.example>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kolmira)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KOLMIRA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive 2D graphics benchmark for the X11 desktop")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Kolmira opens one fixed 600 x 400 window with a Start button. Start draws
ellipses, rectangles and lines and moves the window around the screen
through the window manager, then shows a score: a faster desktop scores
higher. The time counts the X server's drawing.
.
kolmira-bench runs the same benchmark from a script, reports each run as a
table or as JSON, marks runs the window manager or the X server spoiled as
not valid, and compares results with a significance test.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-horai-umefont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic")

# Read by StagePackage.cmake, which runs in cpack with these variables set.
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in"
  "${PROJECT_BINARY_DIR}/debian/changelog" @ONLY)
set(CPACK_KOLMIRA_CHANGELOG "${PROJECT_BINARY_DIR}/debian/changelog")
set(CPACK_KOLMIRA_STRIP "${CMAKE_STRIP}")
set(CPACK_KOLMIRA_COPYRIGHT "${CMAKE_CURRENT_LIST_DIR}/debian/copyright")
# A sanitizer build needs libasan at run time and is slow: not for a package.
set(CPACK_KOLMIRA_SANITIZE "${KOLMIRA_SANITIZE}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian/StagePackage.cmake")

include(CPack)
