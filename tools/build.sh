#!/usr/bin/env bash
# Installs what the build needs, then configures and builds everything under build/PRESET
# (bash tools/build.sh [PRESET], mingw by default).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-mingw}
bash tools/install-deps.sh
log=$(mktemp)
if ! cmake --preset "$preset" >"$log" 2>&1; then
  sed 's/^/  | /' "$log" >&2
  rm -f "$log"
  echo "Configuring the $preset build failed; cmake's output is above." >&2
  exit 1
fi
rm -f "$log"
if ! cmake --build --preset "$preset"; then
  echo "Building with the $preset preset failed; see above." >&2
  exit 1
fi
