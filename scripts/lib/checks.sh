# The checking runs of scripts/test: the Linux suite built with the sanitizers,
# and the release demo under valgrind. Source it after common.sh; it defines
# functions and variables only.

# LeakSanitizer's and ThreadSanitizer's suppressions: leaks and races inside
# libraries we do not build only.
LEAK_SUPPRESSIONS=scripts/lib/lsan_suppressions.txt
RACE_SUPPRESSIONS=scripts/lib/tsan_suppressions.txt

# Configures the sources in $1 with TALO_SANITIZE in the folder $2, builds
# them and runs the whole suite on an Xvfb of its own. The first error halts
# the process that makes it with status 86, which no program of ours returns;
# the tests' children (the demo, the probes, xwin) are built the same way and
# inherit the settings, so their errors and leaks fail their tests too.
test_sanitized() {
  local root=$1 build=$2
  install_missing "${BUILD_PACKAGES[@]}" "${SANITIZE_PACKAGES[@]}"
  cmake -S "$root" --preset sanitize -B "$build" >/dev/null || die "cmake configure failed (sanitizer build)"
  cmake --build "$build" -j "$(nproc)" || die "build failed (sanitizer build)"
  start_xvfb
  # A malloc too large for the heap returns null, as glibc's does, for the
  # capture to refuse the frame.
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:exitcode=86:allocator_may_return_null=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=86
  # A report of the suppressions used would add lines to the stderr the tests read.
  export LSAN_OPTIONS=suppressions=$root/$LEAK_SUPPRESSIONS:print_suppressions=0
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || die "tests failed under ASan and UBSan"
}

# The tests labelled threads, built with ThreadSanitizer in the folder $2 and
# run on the caller's Xvfb; the first race fails its test.
test_threads_sanitized() {
  local root=$1 build=$2
  cmake -S "$root" --preset sanitize-threads -B "$build" >/dev/null || die "cmake configure failed (ThreadSanitizer build)"
  cmake --build "$build" -j "$(nproc)" --target winport_queue_test winport_threads_test ||
    die "build failed (ThreadSanitizer build)"
  # Mesa's llvmpipe rasterises on threads of its own, whose races with each
  # other ThreadSanitizer would report from inside the driver: one thread
  # draws, so that every thread left is the program's.
  LP_NUM_THREADS=0 TSAN_OPTIONS=halt_on_error=1:exitcode=86:suppressions=$root/$RACE_SUPPRESSIONS \
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -L threads ||
    die "tests failed under ThreadSanitizer"
}

# The frames the demo draws under valgrind, and how long that may take: 200
# frames take about 30 s on an idle machine.
VALGRIND_FRAMES=200
VALGRIND_SECONDS=300

# Builds the release demo from the sources in $1 in the folder $2 (as
# scripts/run does) and runs it for VALGRIND_FRAMES frames under memcheck on
# an Xvfb of its own; the layer's frame capture closes it after the last one.
# Fails on any error in our code; errors inside Mesa and X are only counted.
valgrind_demo() {
  local root=$1 build=$2
  install_missing "${BUILD_PACKAGES[@]}" "${VALGRIND_PACKAGES[@]}"
  build_release "$root" "$build" talo_demo
  local demo report_dir report status=0
  demo=$(realpath "$build/demo/talo_demo")
  report_dir=$build/valgrind
  report=$report_dir/memcheck.xml
  rm -rf "$report_dir"
  mkdir -p "$report_dir/frames"
  local last_frame=$((VALGRIND_FRAMES - 1))
  start_xvfb
  TALO_CAPTURE_DIR=$report_dir/frames TALO_CAPTURE_FIRST=$last_frame TALO_CAPTURE_COUNT=1 TALO_CAPTURE_EXIT=1 \
    timeout --kill-after=10 "$VALGRIND_SECONDS" \
    valgrind --tool=memcheck --leak-check=full --keep-debuginfo=yes --num-callers=50 \
    --xml=yes --xml-file="$report" "$demo" >"$report_dir/demo.log" 2>&1 || status=$?
  stop_xvfb
  case "$status" in
    0) ;;
    124|137) die "valgrind: timed out: the demo did not draw $VALGRIND_FRAMES frames within ${VALGRIND_SECONDS} s" ;;
    *) die "valgrind: the demo failed with status $status (its output: $report_dir/demo.log)" ;;
  esac
  [ -f "$report_dir/frames/$(printf 'frame-%06d.png' "$last_frame")" ] ||
    die "valgrind: the demo ended before frame $last_frame (its output: $report_dir/demo.log)"

  local sources="$root/include $root/demo $root/winport $root/image $root/tools" sorted counts ours theirs
  sorted=$(awk -v demo="$demo" -v sources="$sources" -f "$root/scripts/lib/memcheck_errors.awk" "$report") ||
    die "valgrind: could not read its report $report"
  counts=$(tail -n 1 <<<"$sorted")
  read -r _ ours theirs <<<"$counts"
  if [ "$ours" -ne 0 ]; then
    grep -v '^COUNTS ' <<<"$sorted" >&2
    die "valgrind: $ours errors in our code over $VALGRIND_FRAMES frames ($theirs more inside Mesa and X); report: $report"
  fi
  echo "valgrind: no errors in our code over $VALGRIND_FRAMES frames ($theirs inside Mesa and X, not ours)"
}
