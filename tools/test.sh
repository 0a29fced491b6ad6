#!/usr/bin/env bash
# Builds everything and runs all tests under Wine, in a fresh prefix and a private display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build.sh

source tools/wine-session.sh
trap stop_session EXIT
start_xvfb
make_prefix "$BUILD_DIR/wine-test" "$BUILD_DIR/medium"
start_wineserver
ctest --preset mingw -j "$(nproc)" "$@"
