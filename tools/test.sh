#!/usr/bin/env bash
# Builds everything and runs all tests under Wine: each test program in a session of its own
# (tools/test-session.sh), a copy of a fresh prefix made here, or of a fresh 64-bit one, with a
# display and a wineserver of its own, as many at a time as the machine has cores.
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
# The servers of sessions that ctest ended before they could stop them go too; what was mounted
# here comes down once no program of the prefixes is left.
finish() {
  stop_session
  stop_left_sessions
  [ -z "$mounted_here" ] || bash tools/fixtures.sh --remove
}
trap finish EXIT
# The prefixes the sessions copy, made side by side; the 64-bit one (WoW64) takes twice as long.
start_xvfb
make_prefix --win64 "$BUILD_DIR/wine-test64" "$BUILD_DIR/medium" &
maker64=$!
make_prefix "$BUILD_DIR/wine-test" "$BUILD_DIR/medium"
if ! wait "$maker64"; then
  echo "Making the 64-bit prefix $BUILD_DIR/wine-test64 failed; what it said is above" >&2
  exit 1
fi
stop_session
unset WINEPREFIX DISPLAY
[ -z "$MISSING_FIXTURES" ] ||
  echo "note: $FIXTURES_DIR lacks $MISSING_FIXTURES; the cases that need them skip" \
    "(sudo bash tools/fixtures.sh prepares them)"
ctest --preset mingw -j "$(nproc)" "$@"
