#!/bin/sh
# Starts the simulated QTX80 of the demo installation DEMO on a
# pseudo-terminal, maps COM1 (the demo PCB's port) to it in the user's
# settings of DEMO and prints the simulator's process id. The board reports
# a unit placed, inputs 2, 4, 5 and 7 high and the demo board's rails:
# 3.3 V on analog input 1, 1.8 V on input 2.
# usage: start-demo-sim.sh DEMO QTX_SIM
set -e
DEMO=${1:?demo folder}
SIM=${2:?qtx_sim program}
OUT="$DEMO/qtx_sim.out"
"$SIM" --model qtx80 --pty --checksum --quiet --placed --inputs 0x5A --analog 1=3300 --analog 2=1800 > "$OUT" 2>&1 &
PID=$!
tries=0
PTY=""
while [ -z "$PTY" ]; do
  PTY=$(sed -n 's/^pty: //p' "$OUT")
  [ -n "$PTY" ] && break
  tries=$((tries + 1))
  if [ $tries -gt 200 ] || ! kill -0 "$PID" 2>/dev/null; then
    echo "qtx_sim did not start:" >&2; cat "$OUT" >&2
    kill "$PID" 2>/dev/null || true
    exit 1
  fi
  sleep 0.05
done
# The ports belong to the engine's key path (Software\Marnox\Ordwin\Ports\).
mkdir -p "$DEMO/config/Marnox"
printf '[Ports]\nCOM1=%s\n' "$PTY" > "$DEMO/config/Marnox/Ordwin.ini"
echo "$PID"
