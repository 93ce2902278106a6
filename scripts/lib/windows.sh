# The Windows build of the same sources: cross-compiled with mingw-w64 and
# tested under Wine. Source it after common.sh; it defines functions only.

# Configures the Windows tree of the preset $2 (windows or windows32) in $3
# from the sources in $1, builds it and runs its tests under the current
# DISPLAY; then, given a built Linux tree $4, that tree's comparison tests
# against it. The tree's wine-run runs every program under the Wine loader of
# its width (cmake/wine-run.in), and ctest makes its prefix first. The trees
# may be named relative to here: the comparison tests look for the Windows
# tree from folders of their own.
test_windows() {
  local root=$1 preset=$2 build linux_build="" status=0
  build=$(realpath -m "$3")
  [ -z "${4:-}" ] || linux_build=$(realpath -m "$4")
  if [ "$preset" = windows32 ]; then
    enable_i386
    install_missing "${WINDOWS_PACKAGES[@]}" "${WINDOWS32_PACKAGES[@]}"
  else
    install_missing "${WINDOWS_PACKAGES[@]}"
  fi
  cmake -S "$root" --preset "$preset" -B "$build" >/dev/null || die "Windows ($preset) cmake configure failed"
  cmake --build "$build" -j "$(nproc)" || die "Windows ($preset) build failed"
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
  if [ "$status" -eq 0 ] && [ -n "$linux_build" ]; then
    TALO_WINDOWS_BUILD=$build ctest --test-dir "$linux_build" --output-on-failure -L comparison || status=$?
  fi
  # The wineserver lingers a few seconds after its last program; let it go
  # before the caller stops the X server.
  "$build/wine-run" --wait || true
  [ "$status" -eq 0 ] || die "Windows ($preset) tests failed (under Wine)"
}
