#!/bin/sh
# Prepares a demo installation under DEMO (default ./demo): machine-wide and
# user settings folders, the keys file, and the data directory with the PCB
# database, PCBs/ and Log/. The database holds the demo PCB "DemoBoard":
# its suite runs the scripts of data/demo (supplies, digital and analog
# tests, and one that fails on purpose) on test head T1 (a QTX21 card),
# which scripts/start-demo-sim.sh provides. The test heads' self-test
# scripts are enciphered into PCBs/SelfTest with the encipher tool
# (ENCIPHER, default the normal build's). Existing files are left alone.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEMO=${1:-$ROOT/demo}
mkdir -p "$DEMO/etc/Marnox" "$DEMO/config" "$DEMO/data/Data" "$DEMO/data/PCBs/SelfTest" "$DEMO/data/Log"
DEMO=$(cd "$DEMO" && pwd)

# The program takes its name, and so its settings file, from its file name.
if [ ! -f "$DEMO/etc/Marnox/ordwin.ini" ]; then
  {
    printf '[Settings]\nDataDir=%s\n' "$DEMO/data"
    printf 'HomePageUrl=https://marnox.example/\n'
    printf 'FootprintUrl=https://marnox.example/footprints/\n'
  } > "$DEMO/etc/Marnox/ordwin.ini"
fi
# Keys the programs read at run time instead of carrying them as literals:
# readable by their owner only, from the moment the file exists (and made so
# in an installation of an earlier setup).
if [ ! -f "$DEMO/etc/Marnox/Keys.ini" ]; then
  (umask 077 && cp "$ROOT/data/Keys.ini" "$DEMO/etc/Marnox/Keys.ini")
fi
chmod 600 "$DEMO/etc/Marnox/Keys.ini"
# The self-test scripts T1.tdlx to T3.tdlx, each with its head's key.
ENCIPHER=${ENCIPHER:-$ROOT/build/normal/bin/encipher}
for head in 1 2 3; do
  target="$DEMO/data/PCBs/SelfTest/T$head.tdlx"
  [ -f "$target" ] && continue
  key=$(sed -n "s/^SelfTestKey$((head + 7))=//p" "$DEMO/etc/Marnox/Keys.ini" | tr -d '\r')
  if [ -z "$key" ]; then
    echo "setup-demo: no SelfTestKey$((head + 7)) in $DEMO/etc/Marnox/Keys.ini" >&2
    continue
  fi
  XDG_CONFIG_DIRS="$DEMO/etc" "$ENCIPHER" "$key" "$ROOT/data/demo/selftest/T$head.tdl" "$target"
done
DB="$DEMO/data/Data/Ordwin"
if [ ! -f "$DB" ]; then
  sqlite3 "$DB" < "$ROOT/data/schema.sql"
fi

# The demo PCB, its scripts and the test head it requires (T1).
if [ ! -d "$DEMO/data/PCBs/DemoBoard" ]; then
  mkdir -p "$DEMO/data/PCBs/DemoBoard"
  cp "$ROOT"/data/demo/*.tdl "$DEMO/data/PCBs/DemoBoard/"
fi
if [ "$(sqlite3 "$DB" "SELECT count(*) FROM uut WHERE name = 'DemoBoard'")" = 0 ]; then
  sqlite3 "$DB" <<'SQL'
BEGIN;
INSERT INTO uut VALUES (null, 'DemoBoard', 1, 'Demo PCB on test head T1');
INSERT INTO testsuite VALUES (null, '', 'Demo suite', 'DemoBoard', (SELECT id FROM uut WHERE name = 'DemoBoard'));
INSERT INTO qtx VALUES (null, 8, (SELECT id FROM uut WHERE name = 'DemoBoard'));
INSERT INTO script SELECT null, 'Supplies', 'Supplies on, current drawn', 0, 1, 0, id FROM testsuite
  WHERE uut = (SELECT id FROM uut WHERE name = 'DemoBoard');
INSERT INTO script SELECT null, 'Digital', 'Digital outputs and inputs', 1, 1, 0, id FROM testsuite
  WHERE uut = (SELECT id FROM uut WHERE name = 'DemoBoard');
INSERT INTO script SELECT null, 'Analog', 'Analog rails', 2, 1, 0, id FROM testsuite
  WHERE uut = (SELECT id FROM uut WHERE name = 'DemoBoard');
INSERT INTO script SELECT null, 'Reference', 'Fails on purpose', 3, 1, 0, id FROM testsuite
  WHERE uut = (SELECT id FROM uut WHERE name = 'DemoBoard');
COMMIT;
SQL
fi
echo "$DEMO"
