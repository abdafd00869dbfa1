# Part of the install (see cmake/Install.cmake): writes the desktop entry for the installed
# program and installs it into the prefix's applications folder.

# The Exec key quotes the path (the desktop-entry rules: ", `, $ and \ escaped inside quotes),
# then the general string escape doubles every backslash.
set(_program "${CMAKE_INSTALL_PREFIX}/${POMIZELL_BINDIR}/pomizell")
string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" _program "${_program}")
string(REPLACE "\\" "\\\\" _program "${_program}")
set(POMIZELL_PROGRAM "${_program}")

set(_entry "${POMIZELL_BINARY_DIR}/desktop/${POMIZELL_APP_ID}.desktop")
configure_file("${POMIZELL_SOURCE_DIR}/config/desktop/desktop-entry.in" "${_entry}" @ONLY)
file(INSTALL "${_entry}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${POMIZELL_DATADIR}/applications")
