#!/bin/sh
# Prepares a demo installation under DEMO (default ./demo): machine-wide and
# user settings folders, the keys file, and the data directory with an
# empty PCB database, PCBs/ and Log/. Existing files are left alone.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEMO=${1:-$ROOT/demo}
mkdir -p "$DEMO/etc/Marnox" "$DEMO/config" "$DEMO/data/Data" "$DEMO/data/PCBs" "$DEMO/data/Log"
DEMO=$(cd "$DEMO" && pwd)

# The program takes its name, and so its settings file, from its file name.
if [ ! -f "$DEMO/etc/Marnox/ordwin.ini" ]; then
  {
    printf '[Settings]\nDataDir=%s\n' "$DEMO/data"
    printf 'HomePageUrl=https://marnox.example/\n'
    printf 'FootprintUrl=https://marnox.example/footprints/\n'
  } > "$DEMO/etc/Marnox/ordwin.ini"
fi
# Keys the programs read at run time instead of carrying them as literals.
if [ ! -f "$DEMO/etc/Marnox/Keys.ini" ]; then
  cp "$ROOT/data/Keys.ini" "$DEMO/etc/Marnox/Keys.ini"
fi
if [ ! -f "$DEMO/data/Data/Ordwin" ]; then
  sqlite3 "$DEMO/data/Data/Ordwin" < "$ROOT/data/schema.sql"
fi
echo "$DEMO"
