#!/usr/bin/env bash
# Builds everything and runs all tests under Wine: each test program in a session of its own
# (tools/test-session.sh), a copy of a fresh prefix made here, or of a fresh 64-bit one, with a
# display and a wineserver of its own, as many at a time as the machine has cores.
#   bash tools/test.sh [--quick] [CTEST ARGUMENTS...]
# --quick, to run a case again after a change (bash tools/test.sh --quick -R e2e.Selection):
# only the main build, brought up to date, and the prefixes of an earlier run when they are
# there and made as they would be made now.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=""
if [ "${1:-}" = --quick ]; then
  quick=1
  shift
fi

bash tools/build.sh
# The second compiler builds the program and the in-process tests, warning-free; only the main
# build is run.
[ -n "$quick" ] || bash tools/build.sh clang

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
# Each session copies the medium itself, as it is when the session starts.
templates=("$BUILD_DIR/wine-test64" "$BUILD_DIR/wine-test")
makers=()
for prefix in "${templates[@]}"; do
  if [ -n "$quick" ] && prefix_is_current "$prefix"; then
    continue
  fi
  [ ${#makers[@]} -gt 0 ] || start_xvfb
  if [ "$prefix" = "$BUILD_DIR/wine-test64" ]; then
    make_prefix --win64 "$prefix" &
  else
    make_prefix "$prefix" &
  fi
  makers+=("$!:$prefix")
done
for maker in "${makers[@]}"; do
  if ! wait "${maker%%:*}"; then
    echo "Making the prefix ${maker#*:} failed; what it said is above" >&2
    exit 1
  fi
done
stop_session
unset WINEPREFIX DISPLAY
# The fixtures mounted since a prefix was made lead into it too.
for prefix in "${templates[@]}"; do
  WINEPREFIX=$prefix map_fixtures
done
[ -z "$MISSING_FIXTURES" ] ||
  echo "note: $FIXTURES_DIR lacks $MISSING_FIXTURES; the cases that need them skip" \
    "(sudo bash tools/fixtures.sh prepares them)"
ctest --preset mingw -j "$(nproc)" "$@"
