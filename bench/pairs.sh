# The pairs of programs the demo's rows set side by side, by the names
# bench/ratios.py's PAIRS gives them; sourced by bench/run and bench/startup.
#
# select_pair PAIR FOLDER sets demoCommand and bareCommand (arrays), the
# environment both run with (pairEnvironment, NAME=VALUE words for env) and
# pairServer, the name of the variable that holds the process id of the
# server they draw on (start_xvfb's XVFB_PID, start_weston's WESTON_PID).
# FOLDER is the caller's scratch folder; build names the build folder.
#
# The layer paces its Wayland presents by frame callbacks with swap interval
# 0; the bare loop's --frame-callbacks paces the same way with the same
# requests. Its --swap-interval 1 gives the same frame rate, but Mesa's wait
# inside eglSwapBuffers makes 5 fewer allocations a frame than the callback
# a client asks for, which would count libwayland's as the layer's. weston
# draws no window frame, so the demo loads libdecor to draw one; the bare
# loop's --libdecor loads it the same way.
select_pair() {
  local pair=$1 folder=$2
  local waylandBare=("$build/bench/frame_rate_bare_wayland" --frame-callbacks)
  demoCommand=("$build/demo/talo_demo")
  pairEnvironment=(WINPORT_BACKEND=wayland)
  pairServer=WESTON_PID
  case "$pair" in
    x11) bareCommand=("$build/bench/frame_rate_bare") pairEnvironment=() pairServer=XVFB_PID ;;
    wayland) bareCommand=("${waylandBare[@]}" --libdecor) ;;
    wayland-frameless) bareCommand=("${waylandBare[@]}") ;;
    wayland-no-plugin)
      # libdecor finds no plugin in an empty folder and frames nothing.
      mkdir -p "$folder/no-libdecor-plugins"
      pairEnvironment+=(LIBDECOR_PLUGIN_DIR="$folder/no-libdecor-plugins")
      bareCommand=("${waylandBare[@]}")
      ;;
    *) die "unknown pair $pair (x11, wayland, wayland-frameless, wayland-no-plugin)" ;;
  esac
}
