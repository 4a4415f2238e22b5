#!/bin/sh
# The deliverable libraries export nothing of ours but their interface.
set -e
BIN=$1
status=0
check() {
  lib=$1 prefix=$2
  leaked=$(nm -D --defined-only "$BIN/$lib" | awk '$2 ~ /^[A-Z]$/ && $2 != "A" {print $3}' | grep -v "^$prefix" || true)
  if [ -n "$leaked" ]; then
    echo "$lib exports symbols outside $prefix*:"; echo "$leaked" | head -20; status=1
  fi
}
# The bootloader's interface is exactly these functions.
exact() {
  lib=$1; shift
  have=$(nm -D --defined-only "$BIN/$lib" | awk '$2 ~ /^[A-Z]$/ && $2 != "A" {print $3}' | sort)
  want=$(printf '%s\n' "$@" | sort)
  if [ "$have" != "$want" ]; then
    echo "$lib exports differ from its interface:"
    printf 'expected:\n%s\nfound:\n%s\n' "$want" "$have"; status=1
  fi
}
check libcalvex.so vel
check libbootloader.so boot
exact libbootloader.so bootOpen bootOpenEx bootClose bootEnterBootMode bootIsInBootMode bootGetDeviceId \
  bootGetBoardInfo bootEraseFlash bootProgramFlashBlock bootProgramConfigBlock bootProgramEepromBlock \
  bootResetTarget bootGetLastError
exit $status
