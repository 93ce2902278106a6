# Cross-compiles for 32-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-i686-posix).
#   cmake --preset windows32   (CMakePresets.json)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TALO_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
