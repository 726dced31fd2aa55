# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers. The
# -posix variants carry the C++ thread support that std::thread and Qt need.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PHONEBOOK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PHONEBOOK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PHONEBOOK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${PHONEBOOK_MINGW}-windres)

# Libraries and headers only from the Windows side, programs from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${PHONEBOOK_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
