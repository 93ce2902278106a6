# The Windows build's runner on Linux: wine-run in the build tree runs the
# tree's programs under Wine in the tree's own prefix, for ctest (as every
# target's emulator), scripts/lib/windows.sh and the Linux tests that run this
# tree's programs (tests/support/wine.h). Without Wine there is none, and
# TALO_WINE_RUNNER stays unset.
find_program(TALO_WINE wine)
if(NOT TALO_WINE)
  return()
endif()
find_program(TALO_WINESERVER wineserver REQUIRED)
find_program(TALO_SETARCH setarch REQUIRED)
set(TALO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix the Windows programs run in")

set(TALO_WINE_RUNNER ${CMAKE_BINARY_DIR}/wine-run)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${TALO_WINE_RUNNER} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TALO_WINE_RUNNER})
