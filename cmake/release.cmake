# SPDX-License-Identifier: GPL-3.0-or-later
# The release as Debian's files state it, read before project(): the version
# and date from the newest entry of debian/changelog (which dch bumps), the
# homepage from debian/control's Homepage field. Nothing else in the tree
# names a version or an address of the project; the program, the metainfo,
# the man page and the Windows resources take them from here.
#
#   SIRVETU_RELEASE_VERSION   1.2.3, PROJECT_VERSION once project() has run
#   SIRVETU_RELEASE_DATE      2026-12-21, the newest entry's date
#   SIRVETU_RELEASE_DAY       December 21, 2026, as the man page's .Dd has it
#   SIRVETU_RELEASES_XML      every entry as AppStream <release> elements
#   SIRVETU_HOMEPAGE          empty until the project is published

set(SIRVETU_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
set(SIRVETU_CONTROL ${CMAKE_CURRENT_LIST_DIR}/../debian/control)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SIRVETU_CHANGELOG} ${SIRVETU_CONTROL})

set(sirvetu_month_names January February March April May June July August September October November December)

# "Mon, 21 Dec 2026 04:00:00 +0000" as 2026-12-21 and as December 21, 2026.
function(sirvetu_changelog_date text iso_out day_out)
  if(NOT text MATCHES "^[A-Z][a-z][a-z], +([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "debian/changelog: the date \"${text}\" is not as dch writes it")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(short ${CMAKE_MATCH_2})
  set(year ${CMAKE_MATCH_3})
  set(number 0)
  foreach(name IN LISTS sirvetu_month_names)
    math(EXPR number "${number} + 1")
    string(SUBSTRING ${name} 0 3 abbreviation)
    if(abbreviation STREQUAL short)
      set(month ${number})
      set(long ${name})
    endif()
  endforeach()
  if(NOT month)
    message(FATAL_ERROR "debian/changelog: no month \"${short}\" in \"${text}\"")
  endif()
  string(LENGTH ${month} digits)
  if(digits EQUAL 1)
    set(month 0${month})
  endif()
  math(EXPR plain_day "${day}")
  if(day MATCHES "^[0-9]$")
    set(day 0${day})
  endif()
  set(${iso_out} ${year}-${month}-${day} PARENT_SCOPE)
  set(${day_out} "${long} ${plain_day}, ${year}" PARENT_SCOPE)
endfunction()

function(sirvetu_xml_text text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# One <release> per entry, newest first as the changelog has them, its bullets
# as the description's list.
file(STRINGS ${SIRVETU_CHANGELOG} sirvetu_changelog_lines ENCODING UTF-8)
set(SIRVETU_RELEASES_XML "")
set(entry_version "")
set(items "")
set(item "")
foreach(line IN LISTS sirvetu_changelog_lines)
  if(line MATCHES "^sirvetu \\(([^)]+)\\) ")
    set(entry_version ${CMAKE_MATCH_1})
    set(items "")
    set(item "")
  elseif(line MATCHES "^  \\* (.*)$")
    if(item)
      list(APPEND items "${item}")
    endif()
    set(item "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^    +(.*)$" AND item)
    string(APPEND item " ${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ -- [^<]*<[^>]*>  (.*)$")
    if(item)
      list(APPEND items "${item}")
    endif()
    sirvetu_changelog_date("${CMAKE_MATCH_1}" iso day)
    if(NOT SIRVETU_RELEASE_DATE)
      set(SIRVETU_RELEASE_VERSION ${entry_version})
      set(SIRVETU_RELEASE_DATE ${iso})
      set(SIRVETU_RELEASE_DAY "${day}")
    endif()
    string(APPEND SIRVETU_RELEASES_XML "    <release version=\"${entry_version}\" date=\"${iso}\">\n")
    string(APPEND SIRVETU_RELEASES_XML "      <description>\n        <ul>\n")
    foreach(text IN LISTS items)
      sirvetu_xml_text("${text}" text)
      string(APPEND SIRVETU_RELEASES_XML "          <li>${text}</li>\n")
    endforeach()
    string(APPEND SIRVETU_RELEASES_XML "        </ul>\n      </description>\n    </release>\n")
    set(items "")
    set(item "")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" SIRVETU_RELEASES_XML "${SIRVETU_RELEASES_XML}")
# A native package's version is the project's: numbers only, as CMake's
# project() and the Windows resources' four fields want them.
if(NOT SIRVETU_RELEASE_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
  message(FATAL_ERROR "debian/changelog: the newest version \"${SIRVETU_RELEASE_VERSION}\" "
                      "is not numbers with dots (1.2.3)")
endif()

file(STRINGS ${SIRVETU_CONTROL} homepage REGEX "^Homepage:")
set(SIRVETU_HOMEPAGE "")
if(homepage MATCHES "^Homepage: *(https?://[^ ]+)")
  set(SIRVETU_HOMEPAGE ${CMAKE_MATCH_1})
elseif(homepage)
  message(FATAL_ERROR "debian/control: \"${homepage}\" is not an http or https address")
endif()
