# The web build of the portable tests: compiled to WebAssembly with Emscripten
# and run under Node. Source it after common.sh; it defines functions only.

# Configures (the web preset) and builds the web tree in $2 from the sources
# in $1 and runs its tests; they need no window, so no X server either.
test_portable_web() {
  local root=$1 build=$2
  install_missing "${WEB_PACKAGES[@]}"
  cmake -S "$root" --preset web -B "$build" >/dev/null || die "web cmake configure failed"
  cmake --build "$build" -j "$(nproc)" || die "web build failed"
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || die "web tests failed (under Node)"
}
