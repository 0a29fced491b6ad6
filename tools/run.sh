#!/usr/bin/env bash
# Builds the setup and starts it from the sample medium under Wine, in a private prefix under
# build/. On a display it runs there for you to use; with none, it walks through a typical
# installation in Xvfb and saves a picture of each window under build/mingw/screens/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build.sh

source tools/wine-session.sh

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  start_session --host-display "$BUILD_DIR/wine-run" "$BUILD_DIR/medium"
  echo "Starting D:\\SETUP.EXE from the sample medium on $DISPLAY"
  (cd "$WINEPREFIX/dosdevices/d:" && wine 'D:\SETUP.EXE')
  exit 0
fi

start_session "$BUILD_DIR/wine-run" "$BUILD_DIR/medium"
screens="$BUILD_DIR/screens"
remove_build_dir "$screens"
mkdir -p "$screens"
SCREENS_DIR=$(winepath -w "$screens") WINEDEBUG=-all \
  wine "$BUILD_DIR/tests/e2e_hooks.exe" --gtest_filter=Screens.TypicalRun >"$screens/driver.log" 2>&1 &
driver=$!
# Take each picture the driver asks for, cut to the area and margin of desktop it gives.
deadline=$((SECONDS + 180))
while kill -0 "$driver" 2>/dev/null; do
  if [ "$SECONDS" -ge "$deadline" ]; then
    kill "$driver" 2>/dev/null || true
    cat "$screens/driver.log" >&2
    echo "The walk through the setup did not end within 180 s; see above." >&2
    exit 1
  fi
  for ready in "$screens"/*.ready; do
    [ -e "$ready" ] || continue
    read -r x y w h m < <(tr -d "\r" <"$ready")
    name=$(basename "$ready" .ready)
    import -window root -crop "$((w + 2 * m))x$((h + 2 * m))+$((x - m))+$((y - m))" +repage \
      "$screens/$name.tmp.png"
    mv "$screens/$name.tmp.png" "$screens/$name.png"
    rm -f "$ready"
  done
  sleep 0.05
done
if ! wait "$driver"; then
  cat "$screens/driver.log" >&2
  echo "The walk through the setup failed; see above." >&2
  exit 1
fi
echo "Pictures of the setup's windows are in $screens:"
ls "$screens"/*.png
