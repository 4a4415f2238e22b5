#!/bin/sh
# Builds, with ThreadSanitizer (clang), every test program whose code runs
# threads of its own, and runs their tests; any report fails the run. Only
# these programs and what they link are built.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/tsan}
JOBS=${JOBS:-$(nproc)}
# The engine's threads: events, board links, the driver core and its
# scheduler, serial-field packets, executer and interpreter; the script
# channels and outside programs; every board model's driver and script
# tests; the Jigbox; every model's link; the programmers; the truth tests.
ENGINE="platform_tests link_tests drivers_tests packets_tests host_tests interpreter_tests channel_tests
  qtx50_tests qtx50_script_tests qtx60_tests qtx80_tests qtx80_script_tests qtx80e_tests qtx80u_tests qtx80eu_script_tests
  jigbox_tests jigbox_script_tests board_link_tests run_verdict_tests verdict_stall_tests number_fields_tests
  stalled_receive_tests programmer_tests program_script_tests
  oracle_tests program_oracle_tests peer_oracle_tests fresh_reading_tests
  fresh_reading_script_tests recent_reading_tests reply_order_tests serial_field_run_end_tests
  serial_field_reply_tests deaf_board_tests command_ack_tests"
# The bootloader and the program's workers: firmware download, the
# controller configuration exchange, the support mail, discovery and the
# progress dialog's worker.
PROGRAM="bootloader_tests firmware_tests netconfig_tests registration_tests app_tests app_gui_tests"
export QT_QPA_PLATFORM=offscreen
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDWIN_TSAN=ON
# shellcheck disable=SC2086
cmake --build "$BUILD" -j "$JOBS" --target $ENGINE $PROGRAM
# The programs not built above leave placeholders; the export and layer
# checks and the desktop start under Xvfb are no thread tests.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/scripts/tsan.supp" \
  ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --timeout 300 \
  -E '_NOT_BUILT$|^exports_only_interface$|^EngineLayers[.]|^AppFeatures[.]|^DesktopStartTest[.]'
