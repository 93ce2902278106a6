# Shared by the scripts: fail with one line, install missing Debian packages,
# run an Xvfb of our own. Source it; it defines functions and variables and
# runs nothing.

die() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

# Builds the targets $3... of the sources in $1 in the folder $2; an existing
# folder keeps its own configuration, a new one is a release build (the
# release preset).
build_release() {
  local root=$1 build=$2
  shift 2
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" --preset release -B "$build" >/dev/null || die "cmake configure failed"
  fi
  cmake --build "$build" -j "$(nproc)" --target "$@" >/dev/null || die "build failed"
}

# Packages the build and the tests need on a fresh Debian machine.
BUILD_PACKAGES=(
  cmake make g++ pkg-config
  libgtest-dev libbenchmark-dev libglm-dev
  libx11-dev libxcomposite-dev libgl-dev libglx-dev libopengl-dev libgl1-mesa-dri libglx-mesa0
  libpng-dev libgif-dev
  xvfb xauth x11-utils
  # bench/run's arithmetic and table, and their test
  python3
)

# The Wayland backend's build (wayland-scanner comes with libwayland-dev);
# libdecor and its cairo plugin, which the program loads when it runs, draw
# a title bar where the compositor leaves it to its clients.
WAYLAND_PACKAGES=(
  libwayland-dev wayland-protocols libwayland-egl1 libegl-dev
  libdecor-0-0 libdecor-0-plugin-1-cairo
)
# Its tests, on a headless weston of their own, with the tests' weston module
# (libweston-10-dev) and Xwayland.
WESTON_PACKAGES=(weston libweston-10-dev xwayland libdecor-0-dev)

# The Windows build of the same sources, run under Wine (scripts/lib/windows.sh).
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64 googletest
  wine wine64
  # Wine only recommends these, and apt-get here installs no recommends: its
  # X driver loads the X extension libraries when it starts.
  libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxinerama1 libxxf86vm1 libxfixes3
  fonts-wine
)
# The 32-bit Windows build: its compiler and 32-bit Wine, whose X driver and
# OpenGL load these 32-bit libraries (Wine only recommends them). Debian's
# i386 architecture must be enabled first (enable_i386).
WINDOWS32_PACKAGES=(
  g++-mingw-w64-i686-posix wine32:i386
  libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386
  libxrender1:i386 libxrandr2:i386 libxi6:i386 libxcursor1:i386 libxcomposite1:i386 libxinerama1:i386
  libxxf86vm1:i386 libxfixes3:i386
)

# The web build, its tests under Node and in a headless Chromium, whose
# driver comes from npm (scripts/lib/web.sh); Xvfb, from the build's list,
# runs the Linux trace program beside the page's.
WEB_PACKAGES=(emscripten googletest nodejs chromium)
# scripts/run --web: the same tree's page, served by Python (scripts/lib/serve_page.py).
WEB_PAGE_PACKAGES=(cmake make emscripten googletest nodejs python3)

# scripts/test --sanitize and --valgrind: GCC's ASan and UBSan runtimes (g++
# brings them; named here so a missing one is installed) and valgrind.
SANITIZE_PACKAGES=(libasan8 libubsan1)
VALGRIND_PACKAGES=(valgrind)

# Adds Debian's i386 architecture unless it is there, so that the next
# install_missing updates the package lists with it.
enable_i386() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || die "needs root or sudo to add the i386 architecture"
    sudo=(sudo)
  fi
  "${sudo[@]}" dpkg --add-architecture i386 || die "dpkg --add-architecture i386 failed"
  APT_UPDATED=0
}

# apt-get install for the packages that are not installed yet, after one
# apt-get update per script however often it is called. Both wait up to five
# minutes for the package manager's lock, which an upgrade of the machine's
# own may hold.
APT_UPDATED=0
APT_GET=(apt-get -o DPkg::Lock::Timeout=300)
install_missing() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || die "needs root or sudo to install: ${missing[*]}"
    sudo=(sudo)
  fi
  echo "installing: ${missing[*]}"
  if [ "$APT_UPDATED" -eq 0 ]; then
    "${sudo[@]}" "${APT_GET[@]}" update -qq >/dev/null || die "apt-get update failed"
    APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${APT_GET[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null || die "apt-get install failed: ${missing[*]}"
}

# The screen of every Xvfb the scripts and the tests start, WIDTHxHEIGHTxDEPTH;
# the tests pass on any of at least 800x600x24.
XVFB_SCREEN_DEFAULT=1280x1024x24

# Starts Xvfb on a free display number (it picks one itself) with the screen
# TALO_XVFB_SCREEN (default above) and the extra arguments given, exports
# DISPLAY, XVFB_PID and TALO_XVFB_SCREEN (the X servers the tests start take
# the same screen), and stops it when the shell exits, before the EXIT trap
# the caller had set, which it keeps. -noreset: by default
# the server resets each time its last client leaves, and resets the
# connections that arrive meanwhile.
start_xvfb() {
  local fifo screen=${TALO_XVFB_SCREEN:-$XVFB_SCREEN_DEFAULT}
  [[ $screen =~ ^[0-9]+x[0-9]+x[0-9]+$ ]] || die "TALO_XVFB_SCREEN must be WIDTHxHEIGHTxDEPTH, not \"$screen\""
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "$@" 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local number=""
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  [ -n "$number" ] || { kill "$XVFB_PID" 2>/dev/null || true; die "Xvfb did not start"; }
  export DISPLAY=":$number" XVFB_PID TALO_XVFB_SCREEN=$screen
  # trap -p quotes the command as the shell reads it: "trap -- 'CMD' EXIT".
  local previous
  previous=$(trap -p EXIT)
  previous=${previous#"trap -- "}
  previous=${previous%" EXIT"}
  eval "previous=$previous"
  trap "stop_xvfb${previous:+; $previous}" EXIT
}

stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] || return 0
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
}

# Starts a headless weston with the GL renderer in a runtime folder of its own
# (mode 700, as weston requires), without the shell's fade-in, animations and
# lock; exports WAYLAND_DISPLAY, XDG_RUNTIME_DIR and WESTON_PID for the
# programs run on it. The caller stops it with stop_weston (in its EXIT trap).
start_weston() {
  command -v weston >/dev/null || die "weston is not installed (scripts/test installs it)"
  local folder socket=wayland-talo waited
  folder=$(mktemp -d) || die "cannot make a runtime folder for weston"
  printf '[core]\nidle-time=0\n[shell]\nstartup-animation=none\nanimation=none\nclose-animation=none\n' \
    >"$folder/weston.ini"
  env -u WAYLAND_DISPLAY -u DISPLAY XDG_RUNTIME_DIR="$folder" weston --backend=headless-backend.so \
    --socket="$socket" --width=1024 --height=768 --use-gl --idle-time=0 \
    --config="$folder/weston.ini" --log="$folder/weston.log" </dev/null >/dev/null 2>&1 &
  WESTON_PID=$!
  WESTON_FOLDER=$folder
  for ((waited = 0; waited < 400; waited++)); do
    [ -S "$folder/$socket" ] && break
    kill -0 "$WESTON_PID" 2>/dev/null || die "weston ended as it started: $(tail -n 1 "$folder/weston.log" 2>/dev/null)"
    sleep 0.05
  done
  [ -S "$folder/$socket" ] || { stop_weston; die "weston made no socket within 20 s"; }
  export WAYLAND_DISPLAY=$socket XDG_RUNTIME_DIR=$folder WESTON_PID
}

stop_weston() {
  [ -n "${WESTON_PID:-}" ] || return 0
  kill "$WESTON_PID" 2>/dev/null || true
  wait "$WESTON_PID" 2>/dev/null || true
  rm -rf "$WESTON_FOLDER"
  WESTON_PID=""
}
