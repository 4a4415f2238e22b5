#!/bin/sh
# Installs what is missing, builds, prepares the demo installation, starts
# the simulated test head of the demo PCB on a pseudo-terminal and ordwin on the
# demo installation, and stops the simulator when ordwin ends.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/normal-build.sh"
"$ROOT/scripts/packages.sh"
configure_normal "$ROOT/build/normal"
cmake --build "$ROOT/build/normal" -j "$(nproc)" --target ordwin qtx_sim_cli encipher
DEMO=$("$ROOT/scripts/setup-demo.sh" "$ROOT/demo")
SIM=$("$ROOT/scripts/start-demo-sim.sh" "$DEMO" "$ROOT/build/normal/bin/qtx_sim")
trap 'kill "$SIM" 2>/dev/null || true' EXIT INT TERM
export XDG_CONFIG_DIRS="$DEMO/etc"
export XDG_CONFIG_HOME="$DEMO/config"
"$ROOT/build/normal/bin/ordwin" "$@"
