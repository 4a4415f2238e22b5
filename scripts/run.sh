#!/bin/sh
# Installs what is missing, builds, prepares the demo data directory and
# starts ordwin with it.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/packages.sh"
cmake -S "$ROOT" -B "$ROOT/build/normal" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$ROOT/build/normal" -j "$(nproc)" --target ordwin
DEMO=$("$ROOT/scripts/setup-demo.sh" "$ROOT/demo")
export XDG_CONFIG_DIRS="$DEMO/etc"
export XDG_CONFIG_HOME="$DEMO/config"
exec "$ROOT/build/normal/bin/ordwin" "$@"
