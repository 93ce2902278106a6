# The Windows build of the same sources: cross-compiled with mingw-w64 and
# tested under Wine. Source it after common.sh; it defines functions only.

# Configures and builds the Windows tree in $2 from the sources in $1 and runs
# its tests under the current DISPLAY; then, given a built Linux tree $3, that
# tree's comparison tests against it. The tree's wine-run runs every program
# under Wine (cmake/wine-run.in), and ctest makes its prefix first. The trees
# may be named relative to here: the comparison tests look for the Windows
# tree from folders of their own.
test_windows() {
  local root=$1 build linux_build="" status=0
  build=$(realpath -m "$2")
  [ -z "${3:-}" ] || linux_build=$(realpath -m "$3")
  install_missing "${WINDOWS_PACKAGES[@]}"
  cmake -S "$root" --preset windows -B "$build" >/dev/null || die "Windows cmake configure failed"
  cmake --build "$build" -j "$(nproc)" || die "Windows build failed"
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
  if [ "$status" -eq 0 ] && [ -n "$linux_build" ]; then
    TALO_WINDOWS_BUILD=$build ctest --test-dir "$linux_build" --output-on-failure -L comparison || status=$?
  fi
  # The wineserver lingers a few seconds after its last program; let it go
  # before the caller stops the X server.
  "$build/wine-run" --wait || true
  [ "$status" -eq 0 ] || die "Windows tests failed (under Wine)"
}
