# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads variant, which has
# std::thread and std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(POMIZELL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${POMIZELL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${POMIZELL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${POMIZELL_MINGW_TRIPLE}-windres)

# Headers and libraries come from the target's root only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${POMIZELL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
