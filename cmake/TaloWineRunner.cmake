# The Windows build's runner on Linux: wine-run in the build tree runs the
# tree's programs under Wine in the tree's own prefix, for ctest (as every
# target's emulator), scripts/lib/windows.sh and the Linux tests that run this
# tree's programs (tests/support/wine.h). Without Wine there is none, and
# TALO_WINE_RUNNER stays unset.
#
# The loader is the one of the tree's pointer width, so that it runs the
# program in its own process: Debian's wine script takes the 32-bit loader
# whenever wine32 is installed, which starts a 64-bit program as another
# process (start.exe /exec). Debian keeps both loaders in /usr/lib/wine, and
# there only; elsewhere they are wine and wine64 on the PATH.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(talo_wine_loader wine)
  set(TALO_WINEARCH win32)
else()
  set(talo_wine_loader wine64)
  set(TALO_WINEARCH win64)
endif()
if(EXISTS /usr/lib/wine/wineserver)
  find_program(TALO_WINE_LOADER ${talo_wine_loader} PATHS /usr/lib/wine NO_DEFAULT_PATH)
else()
  find_program(TALO_WINE_LOADER ${talo_wine_loader})
endif()
if(NOT TALO_WINE_LOADER)
  return()
endif()
find_program(TALO_WINESERVER wineserver REQUIRED)
find_program(TALO_SETARCH setarch REQUIRED)
set(TALO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix the Windows programs run in")

set(TALO_WINE_RUNNER ${CMAKE_BINARY_DIR}/wine-run)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${TALO_WINE_RUNNER} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TALO_WINE_RUNNER})
