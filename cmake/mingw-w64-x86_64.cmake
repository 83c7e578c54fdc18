# Cross build for 64-bit Windows with MinGW-w64 (the POSIX-thread variant, so
# that std::thread and std::mutex work); programs run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(EITOOL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${EITOOL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${EITOOL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${EITOOL_MINGW_PREFIX}-windres)

# Tests and other built programs run under Wine.
find_program(EITOOL_WINE NAMES wine64 wine)
if(EITOOL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${EITOOL_WINE})
endif()

# Libraries and headers come from the MinGW tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${EITOOL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
