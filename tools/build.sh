#!/usr/bin/env bash
# Installs what the build needs, then configures and builds everything under build/mingw.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw
