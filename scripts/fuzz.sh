#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for about 30 s.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/fuzz}
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDWIN_FUZZ=ON
for target in link_frame_fuzz script_parser_fuzz hex_image_fuzz boot_frame_fuzz command_line_fuzz qtx80_reply_fuzz pattern_match_fuzz config_reply_fuzz probe_import_fuzz; do
  cmake --build "$BUILD" -j "$(nproc)" --target "$target"
  mkdir -p "$BUILD/corpus/$target"
  "$BUILD/bin/$target" -max_total_time=30 -rss_limit_mb=512 -max_len=2048 "$BUILD/corpus/$target"
done
