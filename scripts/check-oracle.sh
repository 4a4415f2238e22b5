#!/bin/bash
# Shows that each rule of the truth tests can fail: applies every planted
# fault in tests/oracle/faults/ to a scratch copy of the checkout's HEAD,
# builds the patch's target there and expects its test to fail with its
# rule's own failure text. First the unplanted copy runs every patch's test
# with its environment: a test that fails there proves nothing, and the
# script stops. One line per patch:
#   caught  <name>: <rule> (<what failed>)
#   MISSED  <name>: <rule> (<why>)
# Exits 1 when the unplanted copy fails, or a patch is missed, has no
# Catch line or does not apply. Not part of .ci/run: it builds and runs the
# truth tests once per patch.
#
# Each patch starts with a header that git apply ignores:
#   Rule: <the rule that must catch it>
#   Catch: <a fixed text the failing output must contain: the rule's finding>
#   Target: <cmake targets to build>
#   Test: <ctest -R regex that must fail>
#   Env: <optional VAR=value ... for the test run>
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
. scripts/normal-build.sh

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/check-oracle.XXXXXX")
COPY="$SCRATCH/checkout"
# The logs outlive the copy when something fails.
LOGS=$(mktemp -d "${TMPDIR:-/tmp}/check-oracle-logs.XXXXXX")
cleanup() {
  git -C "$ROOT" worktree remove --force "$COPY" >/dev/null 2>&1
  rm -rf "$SCRATCH"
  [ "${kept:-0}" = 1 ] || rm -rf "$LOGS"
}
trap cleanup EXIT
git worktree add --quiet --detach "$COPY" HEAD || exit 1

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache} CCACHE_BASEDIR=$COPY CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=offscreen
JOBS=${JOBS:-4}
BUILD="$COPY/build/normal"
(ROOT=$COPY; configure_normal "$BUILD") >"$LOGS/configure.log" 2>&1 || {
  echo "check-oracle: the scratch copy does not configure (see $LOGS/configure.log)"
  kept=1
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

# Runs test regex $1 with environment $2 on the copy's build, output to $3.
run_test() {
  # shellcheck disable=SC2086 # the variables are a list
  env $2 ctest --test-dir "$BUILD" -R "$1" -j"$JOBS" --output-on-failure --timeout 600 >>"$3" 2>&1
}

# The unplanted copy: every patch's test passes there with its environment.
targets=$(for patch in tests/oracle/faults/*.patch; do field "$patch" Target; done | tr ' ' '\n' | sort -u | paste -sd' ')
unplanted="$LOGS/unplanted.log"
# shellcheck disable=SC2086 # the targets are a list
if ! cmake --build "$BUILD" -j"$JOBS" --target $targets >"$unplanted" 2>&1; then
  echo "check-oracle: the unplanted copy does not build (see $unplanted)"
  kept=1
  exit 1
fi
for patch in tests/oracle/faults/*.patch; do
  [ -e "$patch" ] || continue
  if ! run_test "$(field "$patch" Test)" "$(field "$patch" Env)" "$unplanted"; then
    echo "check-oracle: the unplanted copy fails $(basename "$patch" .patch)'s test: $(failures "$unplanted") (see $unplanted)"
    kept=1
    exit 1
  fi
done
echo "unplanted: every patch's test passes"

missed=0
for patch in tests/oracle/faults/*.patch; do
  [ -e "$patch" ] || continue
  name=$(basename "$patch" .patch)
  rule=$(field "$patch" Rule)
  target=$(field "$patch" Target)
  test=$(field "$patch" Test)
  env=$(field "$patch" Env)
  catch=$(field "$patch" Catch)
  log="$LOGS/$name.log"
  if [ -z "$catch" ]; then
    echo "MISSED  $name: $rule (the patch has no Catch line)"
    missed=1
    continue
  fi
  if ! git -C "$COPY" apply "$ROOT/$patch" 2>"$log"; then
    echo "MISSED  $name: $rule (the patch does not apply)"
    missed=1
    continue
  fi
  # shellcheck disable=SC2086 # the targets are a list
  if ! cmake --build "$BUILD" -j"$JOBS" --target $target >>"$log" 2>&1; then
    echo "MISSED  $name: $rule (the target does not build with the patch)"
    missed=1
  elif run_test "$test" "$env" "$log"; then
    if grep -q "No tests were found" "$log"; then
      echo "MISSED  $name: $rule (no test matches '$test')"
    else
      echo "MISSED  $name: $rule (the test passes)"
    fi
    missed=1
  elif ! grep -qF -- "$catch" "$log"; then
    echo "MISSED  $name: $rule (the test fails without '$catch': $(failures "$log"); see $log)"
    missed=1
  else
    echo "caught  $name: $rule ($(failures "$log"))"
  fi
  # The next patch starts from HEAD: what this one changed or added is gone.
  git -C "$COPY" checkout --quiet -- .
  git -C "$COPY" clean -fdq -e build/
done
if [ "$missed" != 0 ]; then
  kept=1
  echo "check-oracle: the logs are in $LOGS"
fi
exit $missed
