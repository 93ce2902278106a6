# The web build: the portable tests compiled to WebAssembly with Emscripten
# and run under Node, and the demo's page, tested in Debian's Chromium.
# Source it after common.sh; it defines functions only.

# The browser driver of package.json, installed from package-lock.json alone
# into node_modules at the top of the sources; from npm's own cache when it
# has the package, so a second run needs no registry.
install_node_modules() {
  local root=$1 log
  if ! command -v npm >/dev/null; then
    # Debian's nodejs comes without npm; NodeSource's brings its own.
    install_missing npm
  fi
  log=$(mktemp)
  (cd "$root" && npm ci --prefer-offline --no-audit --no-fund) >"$log" 2>&1 || {
    cat "$log" >&2
    rm -f "$log"
    die "npm ci failed"
  }
  rm -f "$log"
}

# Configures (the web preset) and builds the web tree in $2 from the sources
# in $1 and runs its tests: the portable ones under Node, the page's in
# Chromium. Given a built Linux tree $3, the trace comparison runs our X11
# layer's trace program from it on an Xvfb of its own.
test_portable_web() {
  local root=$1 build=$2 linux_build=""
  [ -z "${3:-}" ] || linux_build=$(realpath -m "$3")
  install_missing "${WEB_PACKAGES[@]}"
  install_node_modules "$root"
  cmake -S "$root" --preset web -B "$build" >/dev/null || die "web cmake configure failed"
  cmake --build "$build" -j "$(nproc)" || die "web build failed"
  TALO_WEB_REQUIRE_BROWSER=1 TALO_LINUX_BUILD=$linux_build \
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || die "web tests failed (under Node and in Chromium)"
}

# The page's three files, as the web tree puts them in <build>/web.
WEB_PAGE_FILES=(index.html talo_demo.js talo_demo.wasm)

# Builds the demo's page in the web tree $3 (configured with the preset $2
# from the sources in $1 if new) and copies it into the folder $4.
build_web_page() {
  local root=$1 preset=$2 build=$3 folder=$4 file
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" --preset "$preset" -B "$build" >/dev/null || die "web cmake configure failed"
  fi
  cmake --build "$build" -j "$(nproc)" --target talo_demo >/dev/null || die "web build failed"
  mkdir -p "$folder"
  for file in "${WEB_PAGE_FILES[@]}"; do
    [ -f "$build/web/$file" ] || die "no $build/web/$file: $build is not a web build tree"
    cp "$build/web/$file" "$folder/"
  done
}

# Serves the folder $1 on 127.0.0.1 until interrupted, compressed and
# revalidated on reload (serve_page.py beside this file).
serve_folder() {
  exec python3 "$(dirname "${BASH_SOURCE[0]}")/serve_page.py" "$1"
}
