# SPDX-License-Identifier: GPL-3.0-or-later
# The files a desktop and man read, made from dist/ with the release of
# cmake/release.cmake into build/dist/: the metainfo and the man page at
# configure time, the desktop entry when it is installed, since only then is
# the program's place known (cmake --install --prefix may move it).
set(SIRVETU_DIST_DIR ${CMAKE_BINARY_DIR}/dist)

# The homepage, and the screenshots below it, only once there is one:
# AppStream takes screenshots from the web alone.
file(READ ${CMAKE_SOURCE_DIR}/dist/ee.sirvetu.Sirvetu.metainfo.xml.in metainfo)
string(REGEX REPLACE "\n<!-- The build writes[^>]*-->" "" metainfo "${metainfo}")
if(SIRVETU_HOMEPAGE)
  string(REGEX REPLACE "/+$" "" SIRVETU_SCREENSHOT_BASE "${SIRVETU_HOMEPAGE}")
  string(APPEND SIRVETU_SCREENSHOT_BASE "/")
else()
  string(REGEX REPLACE "\n  <url type=\"homepage\">[^\n]*" "" metainfo "${metainfo}")
  string(FIND "${metainfo}" "  <!-- The pictures are the README's" from)
  string(FIND "${metainfo}" "</screenshots>\n" to)
  math(EXPR to "${to} + 15")
  string(SUBSTRING "${metainfo}" 0 ${from} before)
  string(SUBSTRING "${metainfo}" ${to} -1 after)
  string(REGEX REPLACE "\n\n$" "\n" before "${before}")
  set(metainfo "${before}${after}")
endif()
file(CONFIGURE OUTPUT ${SIRVETU_DIST_DIR}/ee.sirvetu.Sirvetu.metainfo.xml CONTENT "${metainfo}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/dist/ee.sirvetu.Sirvetu.metainfo.xml.in ${CMAKE_SOURCE_DIR}/dist/sirvetu.6.in)
configure_file(${CMAKE_SOURCE_DIR}/dist/sirvetu.6.in ${SIRVETU_DIST_DIR}/sirvetu.6 @ONLY)

# Exec names the installed program by its full path: /usr/games is not on
# root's PATH, and a prefix of the player's own is on nobody's.
install(CODE "set(SIRVETU_DESKTOP_IN \"${CMAKE_SOURCE_DIR}/dist/ee.sirvetu.Sirvetu.desktop\")
  set(SIRVETU_DESKTOP_OUT \"${SIRVETU_DIST_DIR}/installed/ee.sirvetu.Sirvetu.desktop\")
  set(SIRVETU_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(SIRVETU_APPLICATIONS \"${CMAKE_INSTALL_DATADIR}/applications\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install-desktop.cmake)
install(FILES ${SIRVETU_DIST_DIR}/ee.sirvetu.Sirvetu.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${SIRVETU_DIST_DIR}/sirvetu.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
