#!/bin/sh
# Refreshes the pictures in docs/screenshots: builds the test programs that
# take pictures of the screens, runs their tests (label "screenshots"),
# which write into <build>/screenshots, and copies those pictures over the
# documented ones. The normal test run never touches docs/screenshots.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_ROOT:-$ROOT/build}/normal
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export QT_QPA_PLATFORM=offscreen

. "$ROOT/scripts/normal-build.sh"
configure_normal "$BUILD"
cmake --build "$BUILD" -j "$(nproc)" --target screenshot_tests
rm -rf "$BUILD/screenshots"
ctest --test-dir "$BUILD" -L screenshots -j "$(nproc)" --output-on-failure --timeout 300
mkdir -p "$ROOT/docs/screenshots"
cp "$BUILD"/screenshots/*.png "$ROOT/docs/screenshots/"
ls "$BUILD"/screenshots/*.png | wc -l | xargs printf 'refresh-screenshots: %s pictures copied to docs/screenshots\n'
