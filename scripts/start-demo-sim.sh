#!/bin/sh
# Starts the simulated test head T1 (a QTX21 card, serial number 5001) of
# the demo installation DEMO on a pseudo-terminal, names its USB converter
# VEL5001 as that device in the user's settings of DEMO, so that the
# program's scan lists the head and the engine opens it there, and prints
# the simulator's process id. The card reports a unit placed, inputs 102
# and 104 high, the demo board's rails: 3.3 V on analog input 101,
# 1.8 V on input 102, and the 40 mA the board draws from supply 101 (below
# the 50 mA the head's self-test allows).
# usage: start-demo-sim.sh DEMO QTX_SIM
set -e
DEMO=${1:?demo folder}
SIM=${2:?qtx_sim program}
OUT="$DEMO/qtx_sim.out"
# The file exists before the simulator starts: the loop below may read it
# before the background job has opened it (and a failed read ends the script).
: > "$OUT"
"$SIM" --model qtx21 --pty --checksum --quiet --placed --inputs 0x0A --analog 1=3300 --analog 2=1800 \
  --load 40 --serial 5001 --location "Demo line" > "$OUT" 2>&1 &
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
# The converters belong to the program's key path (Software\Marnox\Ordwin\UsbDevices\).
# The file's other sections are kept.
INI="$DEMO/config/Marnox/Ordwin.ini"
mkdir -p "$DEMO/config/Marnox"
touch "$INI"
awk '/^\[/ { skip = tolower($0) == "[usbdevices]" } !skip' "$INI" > "$INI.new"
printf '[UsbDevices]\nVEL5001=%s;QTX21\n' "$PTY" >> "$INI.new"
mv "$INI.new" "$INI"
echo "$PID"
