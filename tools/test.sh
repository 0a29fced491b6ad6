#!/usr/bin/env bash
# Builds everything and runs all tests under Wine, in a fresh prefix and a private display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build.sh
# The second compiler builds the program and the in-process tests, warning-free; only the main
# build is run.
bash tools/build.sh clang

source tools/wine-session.sh
start_session "$BUILD_DIR/wine-test" "$BUILD_DIR/medium"
ctest --preset mingw -j "$(nproc)" "$@"
