# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cmake --install: the desktop entry with Exec naming the program where
# it is installed now, CMAKE_INSTALL_PREFIX being the one given to the install.
set(bindir ${SIRVETU_BINDIR})
if(NOT IS_ABSOLUTE "${bindir}")
  set(bindir "${CMAKE_INSTALL_PREFIX}/${bindir}")
endif()
set(program "${bindir}/sirvetu")
# A path with a blank or a sign in it is quoted as the desktop entry's Exec
# wants it: \ " ` $ escaped inside the quotes, and each \ doubled once more as
# the entry's strings have it.
if(NOT program MATCHES "^[A-Za-z0-9/._+-]+$")
  string(REPLACE "\\" "\\\\" program "${program}")
  string(REPLACE "\"" "\\\"" program "${program}")
  string(REPLACE "`" "\\`" program "${program}")
  string(REPLACE "$" "\\$" program "${program}")
  string(REPLACE "\\" "\\\\" program "${program}")
  set(program "\"${program}\"")
endif()
string(REPLACE "%" "%%" program "${program}")
file(READ "${SIRVETU_DESKTOP_IN}" entry)
# A regex replacement reads \ as an escape of its own.
string(REPLACE "\\" "\\\\" replacement "${program}")
string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=${replacement}" entry "${entry}")
file(WRITE "${SIRVETU_DESKTOP_OUT}" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${SIRVETU_APPLICATIONS}" TYPE FILE FILES "${SIRVETU_DESKTOP_OUT}")
