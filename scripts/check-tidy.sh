#!/bin/sh
# Runs the checks of .clang-tidy on the C++ sources changed since a base
# commit: TIDY_BASE, else the commit that added .clang-tidy, with the
# compile commands of a built tree (the argument; default build/normal). A
# changed header is checked through the source file of the same name. Any
# finding fails.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/normal}
cd "$ROOT"
BASE=${TIDY_BASE:-$(git log -1 --format=%H --diff-filter=A -- .clang-tidy 2>/dev/null || true)}
if [ -z "$BASE" ] || ! git rev-parse -q --verify "$BASE^{commit}" >/dev/null 2>&1; then
  echo "tidy check: no base commit in this clone; nothing checked"
  exit 0
fi
if [ ! -f "$BUILD/compile_commands.json" ]; then
  echo "tidy check: no compile commands in $BUILD"
  exit 1
fi
files=$(git diff --name-only --diff-filter=AM "$BASE" -- '*.cpp' '*.h' | sed 's/\.h$/.cpp/' | sort -u |
  while read -r f; do
    if grep -q "\"file\": \"$ROOT/$f\"" "$BUILD/compile_commands.json"; then echo "$f"; fi
  done)
if [ -z "$files" ]; then
  echo "tidy check: no changed source files"
  exit 0
fi
if ! printf '%s\n' $files | xargs -P "$(nproc)" -n 4 clang-tidy -p "$BUILD" --quiet; then
  echo "tidy check: the findings above must be mended"
  exit 1
fi
echo "tidy check: changed sources are clean"
