# What both Windows toolchain files share (cmake/mingw-w64-x86_64.cmake and
# cmake/mingw-w64-i686.cmake), which set CMAKE_SYSTEM_PROCESSOR and
# TALO_MINGW_PREFIX first and then include this. The posix-threads variant of
# the compiler: GCC 12's win32 variant has no std::mutex, which GoogleTest
# needs.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TALO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TALO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TALO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every .exe runs on a bare Windows (or Wine prefix): the GCC runtime, the C++
# library and winpthread are linked in instead of shipped as DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# How the tests run under Wine is the project's (cmake/TaloWineRunner.cmake),
# not this file's, which CMake reads again for every try-compile.
