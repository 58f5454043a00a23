# What both Windows toolchain files share: Debian's MinGW-w64 compilers of the triplet that
# includes this, LUMISSA_MINGW_TRIPLET. Headers and libraries come from the MinGW tree only;
# programs from the build machine.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${LUMISSA_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LUMISSA_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${LUMISSA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LUMISSA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
