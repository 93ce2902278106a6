# The Windows build of the same sources: cross-compiled with mingw-w64 and
# tested under Wine. Source it after common.sh; it defines functions only.

# Runs a Wine tool in the prefix $1 with nothing that could wait for a person:
# no debug chatter, and no Mono or Gecko installer dialog; and without address
# randomization, as the toolchain file runs Wine and for the same reason.
wine_in_prefix() {
  local prefix=$1
  shift
  WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" setarch -R "$@"
}

# Makes the Wine prefix $1 unless it is there already, and waits until Wine
# has written it out: parallel tests must not race to create it.
make_wine_prefix() {
  local prefix=$1 log
  [ -f "$prefix/system.reg" ] && return 0
  log=$(mktemp)
  if ! wine_in_prefix "$prefix" wineboot -i >"$log" 2>&1 || ! wine_in_prefix "$prefix" wineserver -w; then
    cat "$log" >&2
    rm -f "$log"
    die "could not make the Wine prefix $prefix"
  fi
  rm -f "$log"
}

# The tests of a Linux build tree that run a Windows build under Wine beside
# it; they find that build through TALO_WINDOWS_BUILD and skip without it.
WINDOWS_COMPARISON_TESTS='^(TraceConformance|WindowsDemo)\.'

# Configures and builds the Windows tree in $2 from the sources in $1, makes
# its Wine prefix and runs its tests under the current DISPLAY; then, given a
# built Linux tree $3, that tree's comparison tests against it. The trees may
# be named relative to here: Wine takes only an absolute WINEPREFIX, and the
# comparison tests look for the Windows tree from folders of their own.
test_windows() {
  local root=$1 build linux_build="" status=0
  build=$(realpath -m "$2")
  [ -z "${3:-}" ] || linux_build=$(realpath -m "$3")
  install_missing "${WINDOWS_PACKAGES[@]}"
  cmake -S "$root" --preset windows -B "$build" -DTALO_WINEPREFIX="$build/wineprefix" >/dev/null ||
    die "Windows cmake configure failed"
  cmake --build "$build" -j "$(nproc)" || die "Windows build failed"
  make_wine_prefix "$build/wineprefix"
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
  if [ "$status" -eq 0 ] && [ -n "$linux_build" ]; then
    TALO_WINDOWS_BUILD=$build ctest --test-dir "$linux_build" --output-on-failure \
      -R "$WINDOWS_COMPARISON_TESTS" || status=$?
  fi
  # The wineserver lingers a few seconds after its last program; let it go
  # before the caller stops the X server.
  wine_in_prefix "$build/wineprefix" wineserver -w || true
  [ "$status" -eq 0 ] || die "Windows tests failed (under Wine)"
}
