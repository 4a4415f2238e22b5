-- PCB database of the main program: the PCBs (units under test), their
-- test suites, the scripts of each suite and the test heads each PCB
-- requires. The program inserts every column by position, so the column
-- order is binding. Create a database with:
--   sqlite3 "$DATADIR/Data/Ordwin" < data/schema.sql

BEGIN;

-- One row per PCB. `state` is kept for older databases: new rows get 1
-- and the program never reads it.
CREATE TABLE IF NOT EXISTS uut (
    id          INTEGER PRIMARY KEY,
    name        TEXT NOT NULL DEFAULT '',
    state       INTEGER NOT NULL DEFAULT 1,
    description TEXT NOT NULL DEFAULT ''
);

-- One suite per PCB. `uut` carries no foreign key: the self-test suites
-- belong to the pseudo PCB ids -101 to -103, which have no uut row.
CREATE TABLE IF NOT EXISTS testsuite (
    id          INTEGER PRIMARY KEY,
    name        TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    directory   TEXT NOT NULL DEFAULT '',
    uut         INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS testsuite_uut ON testsuite (uut);

-- The board types a PCB requires (8, 9, 10: the fixture's test heads).
CREATE TABLE IF NOT EXISTS qtx (
    id   INTEGER PRIMARY KEY,
    type INTEGER NOT NULL,
    uut  INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS qtx_uut ON qtx (uut);

-- Scripts of a suite. `line` orders the run list (0 and up); -1 is the
-- preamble, -2 the postamble. `flags` is always 0 and never read.
CREATE TABLE IF NOT EXISTS script (
    id          INTEGER PRIMARY KEY,
    name        TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    line        INTEGER NOT NULL DEFAULT 0,
    enabled     INTEGER NOT NULL DEFAULT 1,
    flags       INTEGER NOT NULL DEFAULT 0,
    testsuite   INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS script_testsuite ON script (testsuite, line);

COMMIT;
