#!/bin/sh
# Checks the C++ lines changed since the house style came (the commit that
# added .clang-format; FORMAT_BASE overrides it) against .clang-format.
# Older lines are reformatted only when they are edited.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
BASE=${FORMAT_BASE:-$(git log -1 --format=%H --diff-filter=A -- .clang-format 2>/dev/null || true)}
if [ -z "$BASE" ] || ! git rev-parse -q --verify "$BASE^{commit}" >/dev/null 2>&1; then
  echo "format check: no base commit in this clone; nothing checked"
  exit 0
fi
changes=$(git diff -U0 --no-color "$BASE" -- '*.cpp' '*.h' | clang-format-diff -p1)
if [ -n "$changes" ]; then
  printf '%s\n' "$changes"
  echo "format check: the changed lines above differ from .clang-format"
  exit 1
fi
echo "format check: changed lines are formatted"
