#!/bin/sh
# Builds and runs every test twice: a normal build and an AddressSanitizer +
# UndefinedBehaviorSanitizer build; then the tests of the threaded parts
# under ThreadSanitizer, and the fuzz targets briefly.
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

"$ROOT/scripts/packages.sh"
"$ROOT/scripts/check-format.sh"

run_suite() {
  name=$1; shift
  cmake -S "$ROOT" -B "$BUILD/$name" -G Ninja "$@"
  cmake --build "$BUILD/$name" -j "$JOBS"
  ctest --test-dir "$BUILD/$name" -j "$JOBS" --output-on-failure --timeout 300
}

run_suite normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
# A file costs clang-tidy some seconds, so the test run checks what its
# newest commit changed; a whole stop is checked by setting TIDY_BASE.
TIDY_BASE=${TIDY_BASE:-HEAD~1} "$ROOT/scripts/check-tidy.sh" "$BUILD/normal"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DORDWIN_SANITIZE=ON

"$ROOT/scripts/tsan.sh" "$BUILD/tsan"

if [ -x "$ROOT/scripts/fuzz.sh" ]; then "$ROOT/scripts/fuzz.sh" "$BUILD/fuzz"; fi
echo "All tests passed."
