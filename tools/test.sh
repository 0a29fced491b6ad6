#!/usr/bin/env bash
# Builds everything and runs all tests under Wine, in a fresh prefix and a private display, with
# a fresh 64-bit prefix and a display of its own beside them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build.sh
# The second compiler builds the program and the in-process tests, warning-free; only the main
# build is run.
bash tools/build.sh clang

# Root can mount the media of the full-disk, read-error and slow-disc cases; for an ordinary user
# someone with root has made them (sudo bash tools/fixtures.sh), or those cases say why they skip.
mounted_here=""
if [ "$(id -u)" -eq 0 ]; then
  bash tools/fixtures.sh
  mounted_here=1
fi

source tools/wine-session.sh
begin_win64_prefix "$BUILD_DIR/wine-test64" "$BUILD_DIR/medium"
start_session "$BUILD_DIR/wine-test" "$BUILD_DIR/medium"
# What was mounted here comes down again once the prefixes' programs are gone.
[ -z "$mounted_here" ] || trap 'stop_session; bash tools/fixtures.sh --remove' EXIT
start_win64_session
[ -z "$MISSING_FIXTURES" ] ||
  echo "note: $FIXTURES_DIR lacks $MISSING_FIXTURES; the cases that need them skip" \
    "(sudo bash tools/fixtures.sh prepares them)"
ctest --preset mingw -j "$(nproc)" "$@"
