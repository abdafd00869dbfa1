# Removes the files listed in install_manifest.txt (the list `cmake --install` leaves in the build
# folder) and in the lists of components installed on request (install_manifest_COMPONENT.txt),
# the user's start-at-login entry when it starts one of the programs removed, then the folders
# that the install created (install_created_folders.txt), each only when it is empty again.
# Nothing else. Run with the build folder as the working directory and POMIZELL_APP_ID set.

include("${CMAKE_CURRENT_LIST_DIR}/ExecValue.cmake")

set(manifest "${CMAKE_CURRENT_BINARY_DIR}/install_manifest.txt")
set(created_list "${CMAKE_CURRENT_BINARY_DIR}/install_created_folders.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing to uninstall: ${manifest} does not exist")
endif()

# The folder the desktop starts entries from at login, as the program finds it.
if("$ENV{XDG_CONFIG_HOME}" MATCHES "^/")
  set(autostart_entry "$ENV{XDG_CONFIG_HOME}/autostart/${POMIZELL_APP_ID}.desktop")
else()
  set(autostart_entry "$ENV{HOME}/.config/autostart/${POMIZELL_APP_ID}.desktop")
endif()

# Removes the start-at-login entry when it is the program's own for `program`, and only then.
function(remove_autostart_entry_of program)
  if(IS_SYMLINK "${autostart_entry}" OR NOT EXISTS "${autostart_entry}")
    return()
  endif()
  file(READ "${autostart_entry}" entry)
  pomizell_exec_value(exec "${program}")
  string(FIND "${entry}" "\nExec=${exec}\n" at)
  if(at GREATER_EQUAL 0)
    message(STATUS "Removing ${autostart_entry}, which starts ${program}")
    file(REMOVE "${autostart_entry}")
  endif()
endfunction()

file(GLOB component_manifests "${CMAKE_CURRENT_BINARY_DIR}/install_manifest_*.txt")
set(installed "")
foreach(list IN LISTS manifest component_manifests)
  file(STRINGS "${list}" listed)
  list(APPEND installed ${listed})
endforeach()
foreach(file IN LISTS installed)
  remove_autostart_entry_of("${file}")
endforeach()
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
