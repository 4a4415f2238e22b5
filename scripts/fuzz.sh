#!/bin/sh
# Runs every libFuzzer target for about 30 s, as many at once as there are
# processors. The targets are part of the sanitizer build (clang,
# -DORDWIN_FUZZ=ON), so given that build's folder only the targets are
# linked; given a new folder, such a build is configured there. Each target
# starts from its seeds in tests/fuzz/seeds/<target>, when there are any.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-30}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORDWIN_FUZZ=ON -DORDWIN_BENCH=OFF
fi
if ! grep -q '^ORDWIN_FUZZ:BOOL=ON' "$BUILD/CMakeCache.txt"; then
  echo "fuzz.sh: $BUILD is not configured with -DORDWIN_FUZZ=ON" >&2
  exit 1
fi
cmake --build "$BUILD" -j "$(nproc)" --target fuzz_targets
mkdir -p "$BUILD/fuzz-logs"

# Runs one target; its log is shown when it found something.
run_target() {
  target=$1
  corpus="$BUILD/corpus/$target"
  seeds="$ROOT/tests/fuzz/seeds/$target"
  mkdir -p "$corpus"
  [ -d "$seeds" ] || seeds=""
  log="$BUILD/fuzz-logs/$target.log"
  # shellcheck disable=SC2086
  if (cd "$BUILD/fuzz-logs" && "$BUILD/bin/$target" -max_total_time="$SECONDS_EACH" -rss_limit_mb=1024 -max_len=2048 \
    -print_final_stats=1 "$corpus" $seeds) >"$log" 2>&1; then
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "$target: no finding, $rate inputs/s"
  else
    cat "$log"
    echo "$target: FAILED (log: $log)"
    return 1
  fi
}

# The targets are dealt round-robin to one queue per processor.
run_queue() {
  queue=$1
  status=0
  index=0
  for target in $(cat "$BUILD/fuzz-targets.txt"); do
    [ $((index % JOBS)) -eq "$queue" ] && { run_target "$target" || status=1; }
    index=$((index + 1))
  done
  return $status
}

JOBS=$(nproc)
pids=""
queue=0
while [ "$queue" -lt "$JOBS" ]; do
  run_queue "$queue" &
  pids="$pids $!"
  queue=$((queue + 1))
done
failed=0
for pid in $pids; do
  wait "$pid" || failed=1
done
exit $failed
