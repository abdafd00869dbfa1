# Installs the program as a desktop application: the executable, a desktop entry named after the
# application identifier and the icons in the hicolor theme. Per-user by default (under
# ~/.local, as XDG applications are); any other prefix works too. `cmake --build <dir> --target
# uninstall` removes what the last install from that build folder put down, and nothing else.

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
endif()
include(GNUInstallDirs)

set(_icon_sizes 32x32 128x128 256x256)
set(_icon_files 32x32.png 128x128.png 128x128@2x.png)

# The install scripts run with the prefix the install really uses (`cmake --install --prefix`
# may change it), so whatever names the prefix is worked out when the install runs.
set(_install_context "
  set(POMIZELL_APP_ID \"${POMIZELL_APP_ID}\")
  set(POMIZELL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(POMIZELL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(POMIZELL_ICON_SIZES \"${_icon_sizes}\")
  set(POMIZELL_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(POMIZELL_BINARY_DIR \"${PROJECT_BINARY_DIR}\")")

# First of all: which folders this install creates, so that the uninstall removes those only.
install(CODE "${_install_context}
  include(\"${PROJECT_SOURCE_DIR}/cmake/install/NoteCreatedFolders.cmake\")")

install(TARGETS pomizell RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(CODE "${_install_context}
  include(\"${PROJECT_SOURCE_DIR}/cmake/install/InstallDesktopEntry.cmake\")")

foreach(size file IN ZIP_LISTS _icon_sizes _icon_files)
  install(FILES "${PROJECT_SOURCE_DIR}/icons/${file}"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps"
          RENAME "${POMIZELL_APP_ID}.png")
endforeach()

add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" "-DPOMIZELL_APP_ID=${POMIZELL_APP_ID}"
          -P "${PROJECT_SOURCE_DIR}/cmake/install/Uninstall.cmake"
  WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
  VERBATIM)
