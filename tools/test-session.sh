#!/usr/bin/env bash
# Runs one of ctest's programs in a session of its own, so that programs run side by side and
# none sees another's windows, files or registry: a copy of the prefix tools/test.sh made (the
# 64-bit one with --win64) with a read-only copy of the medium as it is now, a display and a
# wineserver of its own. All of it is stopped and the copy removed when the program ends, or
# when the session is ended by a signal or killed; the exit code is the program's.
#   bash tools/test-session.sh [--win64] NAME COMMAND...
set -euo pipefail
template=wine-test
if [ "${1:-}" = --win64 ]; then
  template=wine-test64
  shift
fi
name=$1
shift
source "$(dirname "$0")/wine-session.sh"
template=$BUILD_DIR/$template
if [ ! -f "$template/system.reg" ]; then
  echo "no test prefix at $template: run the tests through tools/test.sh, which makes it" >&2
  exit 1
fi
# A folder of its own, which no later session of the same name shares while this one's
# watchdog may still be clearing it.
start_copied_session "$template" "$BUILD_DIR/sessions/$name.$$"
rc=0
run_in_session "$@" || rc=$?
exit "$rc"
