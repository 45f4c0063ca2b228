# Cross-builds the Qt-free core, parvelox-pack.exe and their tests for 64-bit Windows with
# Debian's mingw-w64 (the POSIX thread model, which std::thread needs):
#   cmake -S . -B build-windows -G Ninja --toolchain cmake/x86_64-w64-mingw32.cmake
# The tests run under Wine through CTest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PARVELOX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PARVELOX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PARVELOX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PARVELOX_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PARVELOX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime (libgcc, libstdc++, winpthread) linked in, so that the programs need no DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine runs the tests: its own prefix under the build folder, no display, no debug chatter.
find_program(PARVELOX_WINE NAMES wine wine64)
if(PARVELOX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix
      WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY= ${PARVELOX_WINE})
endif()
