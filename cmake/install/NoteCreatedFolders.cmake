# Part of the install (see cmake/Install.cmake): writes install_created_folders.txt into the build
# folder, the folders of the prefix that the install is about to create.

set(_destinations "${POMIZELL_BINDIR}" "${POMIZELL_DATADIR}/applications")
foreach(size IN LISTS POMIZELL_ICON_SIZES)
  list(APPEND _destinations "${POMIZELL_DATADIR}/icons/hicolor/${size}/apps")
endforeach()

set(_created "")
foreach(relative IN LISTS _destinations)
  set(_folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${relative}")
  while(NOT EXISTS "${_folder}")
    list(APPEND _created "${_folder}")
    get_filename_component(_folder "${_folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES _created)
file(WRITE "${POMIZELL_BINARY_DIR}/install_created_folders.txt" "${_created}")
