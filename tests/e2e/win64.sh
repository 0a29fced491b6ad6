#!/usr/bin/env bash
# Runs a test program in the 64-bit prefix (WoW64) that tools/test.sh starts beside the main one,
# on that prefix's own display.
set -euo pipefail
if [ -z "${WIN64_PREFIX:-}" ] || [ -z "${WIN64_DISPLAY:-}" ]; then
  echo "no 64-bit session: run the tests through tools/test.sh, which starts one" >&2
  exit 1
fi
export WINEPREFIX=$WIN64_PREFIX DISPLAY=$WIN64_DISPLAY
# A WINEARCH=win32 left in the environment stops wine in a 64-bit prefix.
unset WINEARCH
exec wine "$@"
