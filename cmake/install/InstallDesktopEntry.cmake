# Part of the install (see cmake/Install.cmake): writes the desktop entry for the installed
# program and installs it into the prefix's applications folder.

include("${POMIZELL_SOURCE_DIR}/cmake/install/ExecValue.cmake")
pomizell_exec_value(POMIZELL_EXEC "${CMAKE_INSTALL_PREFIX}/${POMIZELL_BINDIR}/pomizell")

set(_entry "${POMIZELL_BINARY_DIR}/desktop/${POMIZELL_APP_ID}.desktop")
configure_file("${POMIZELL_SOURCE_DIR}/config/desktop/desktop-entry.in" "${_entry}" @ONLY)
file(INSTALL "${_entry}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${POMIZELL_DATADIR}/applications")
