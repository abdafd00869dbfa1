# Removes the files listed in install_manifest.txt (the list `cmake --install` leaves in the build
# folder), then the folders that the install created (install_created_folders.txt), each only
# when it is empty again. Nothing else. Run with the build folder as the working directory.

set(manifest "${CMAKE_CURRENT_BINARY_DIR}/install_manifest.txt")
set(created_list "${CMAKE_CURRENT_BINARY_DIR}/install_created_folders.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing to uninstall: ${manifest} does not exist")
endif()

file(STRINGS "${manifest}" installed)
foreach(file IN LISTS installed)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()

if(EXISTS "${created_list}")
  file(READ "${created_list}" created)
  # Deepest first, so that a folder is empty by the time its parent is looked at.
  list(SORT created ORDER DESCENDING)
  foreach(folder IN LISTS created)
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(IS_DIRECTORY "${folder}" AND NOT left)
      message(STATUS "Removing empty ${folder}")
      file(REMOVE_RECURSE "${folder}")
    endif()
  endforeach()
endif()
