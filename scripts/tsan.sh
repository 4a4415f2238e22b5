#!/bin/sh
# Builds the tests of the parts that share data between threads (platform,
# board link, drivers, packet definitions, engine host and interpreter) with
# ThreadSanitizer (clang) and runs them; any report fails the run.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/tsan}
TARGETS="platform_tests link_tests drivers_tests packets_tests host_tests interpreter_tests"
export QT_QPA_PLATFORM=offscreen
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDWIN_TSAN=ON
# shellcheck disable=SC2086
cmake --build "$BUILD" -j "$(nproc)" --target $TARGETS
for target in $TARGETS; do
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/scripts/tsan.supp" \
    "$BUILD/bin/$target" --gtest_brief=1
done
