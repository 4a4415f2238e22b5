#!/bin/sh
# Builds and runs every test twice: a normal build (g++) and an
# AddressSanitizer + UndefinedBehaviorSanitizer build (clang), which holds
# the fuzz targets too, so that their code is compiled once; then the tests
# of the threaded parts under ThreadSanitizer, and the fuzz targets briefly.
# Each phase's wall and processor time is printed, to keep CI in its limit.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_ROOT:-$ROOT/build}
JOBS=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Paths below the checkout are hashed relative to it, so a clone in another
# folder (each CI run) reuses what an earlier one compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export QT_QPA_PLATFORM=offscreen
. "$ROOT/scripts/normal-build.sh"

START=$(date +%s)
LAST=$START
# Prints the phase's wall time, then the user and system processor time of
# the run so far (this shell's line, then its programs' line).
phase_done() {
  now=$(date +%s)
  echo "== $1: $((now - LAST)) s (total $((now - START)) s)"
  times
  LAST=$now
}

"$ROOT/scripts/packages.sh"
"$ROOT/scripts/check-format.sh"
phase_done "packages and format"

# run_suite NAME CONFIGURE-COMMAND...: the command configures $BUILD/NAME.
run_suite() {
  name=$1; shift
  "$@"
  cmake --build "$BUILD/$name" -j "$JOBS"
  phase_done "$name build"
  ctest --test-dir "$BUILD/$name" -j "$JOBS" --output-on-failure --timeout 300
  phase_done "$name tests"
}

run_suite normal configure_normal "$BUILD/normal"
# A file costs clang-tidy some seconds, so the test run checks what its
# newest commit changed; a whole stop is checked by setting TIDY_BASE.
TIDY_BASE=${TIDY_BASE:-HEAD~1} "$ROOT/scripts/check-tidy.sh" "$BUILD/normal"
phase_done "clang-tidy"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
CC=clang CXX=clang++ \
  run_suite sanitize cmake -S "$ROOT" -B "$BUILD/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORDWIN_SANITIZE=ON \
  -DORDWIN_FUZZ=ON -DORDWIN_BENCH=OFF

"$ROOT/scripts/tsan.sh" "$BUILD/tsan"
phase_done "ThreadSanitizer build and tests"

"$ROOT/scripts/fuzz.sh" "$BUILD/sanitize"
phase_done "fuzz targets"
echo "All tests passed."
