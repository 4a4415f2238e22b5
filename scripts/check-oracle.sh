#!/bin/bash
# Shows that each rule of the truth tests can fail: applies every planted
# fault in tests/oracle/faults/ to a scratch copy of the checkout's HEAD,
# builds the patch's target there and expects its test to fail.
# One line per patch:
#   caught  <name>: <rule> (<what failed>)
#   MISSED  <name>: <rule>
# Exits 1 when a patch is missed or does not apply. Not part of .ci/run:
# it builds and runs the truth tests once per patch.
#
# Each patch starts with a header that git apply ignores:
#   Rule: <the rule that must catch it>
#   Target: <cmake targets to build>
#   Test: <ctest -R regex that must fail>
#   Env: <optional VAR=value ... for the test run>
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
. scripts/normal-build.sh

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/check-oracle.XXXXXX")
COPY="$SCRATCH/checkout"
cleanup() {
  git -C "$ROOT" worktree remove --force "$COPY" >/dev/null 2>&1
  rm -rf "$SCRATCH"
}
trap cleanup EXIT
git worktree add --quiet --detach "$COPY" HEAD || exit 1

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache} CCACHE_BASEDIR=$COPY CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=offscreen
JOBS=${JOBS:-4}
BUILD="$COPY/build/normal"
(ROOT=$COPY; configure_normal "$BUILD") >"$SCRATCH/configure.log" 2>&1 || {
  echo "check-oracle: the scratch copy does not configure (see $SCRATCH/configure.log)"
  trap - EXIT
  exit 1
}

# A header field of patch $1.
field() { sed -n "/^diff --git/q; s/^$2: *//p" "$1" | head -n 1; }

# What failed, from a test run's output: the seeds the truth tests name,
# else the tests ctest names.
failures() {
  local seeds
  seeds=$(grep -oE '^[A-Za-z0-9_]+ seed [0-9]+' "$1" | sort -u -k1,1 -k3,3n | paste -sd, - | sed 's/,/, /g')
  if [ -n "$seeds" ]; then
    echo "$seeds"
  else
    sed -n '/The following tests FAILED/,$ s/^ *[0-9]* - \([^ ]*\).*/\1/p' "$1" | paste -sd, - | sed 's/,/, /g'
  fi
}

missed=0
for patch in tests/oracle/faults/*.patch; do
  [ -e "$patch" ] || continue
  name=$(basename "$patch" .patch)
  rule=$(field "$patch" Rule)
  target=$(field "$patch" Target)
  test=$(field "$patch" Test)
  env=$(field "$patch" Env)
  log="$SCRATCH/$name.log"
  if ! git -C "$COPY" apply "$ROOT/$patch" 2>"$log"; then
    echo "MISSED  $name: $rule (the patch does not apply)"
    missed=1
    continue
  fi
  # shellcheck disable=SC2086 # the targets are a list
  if ! cmake --build "$BUILD" -j"$JOBS" --target $target >>"$log" 2>&1; then
    echo "MISSED  $name: $rule (the target does not build with the patch)"
    missed=1
  elif env $env ctest --test-dir "$BUILD" -R "$test" -j"$JOBS" --output-on-failure --timeout 600 >>"$log" 2>&1; then
    if grep -q "No tests were found" "$log"; then
      echo "MISSED  $name: $rule (no test matches '$test')"
    else
      echo "MISSED  $name: $rule"
    fi
    missed=1
  else
    echo "caught  $name: $rule ($(failures "$log"))"
  fi
  git -C "$COPY" checkout --quiet -- .
done
exit $missed
