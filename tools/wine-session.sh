# Sourced by the run and test commands: a private Wine prefix under build/, a display, and a
# kept-alive wineserver, all stopped again by stop_session (only what was started here).

BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/mingw}
export WINEDEBUG=${WINEDEBUG:--all}
# No host menu entries for saved shortcuts, no offers to install Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

XVFB_PID=""
WINESERVER_STARTED=""

start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local display
  if ! read -r -t 30 display <"$fifo"; then
    rm -f "$fifo"
    echo "Xvfb did not start within 30 s" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$display"
}

# make_prefix DIR MEDIUM: a fresh 32-bit prefix with the medium as CD-ROM drive D:, an empty
# CD-ROM drive E:, a writable drive F: for media the tests lay out themselves, and a CD-ROM
# drive G: for the files of the medium's image.
make_prefix() {
  export WINEPREFIX=$1
  local medium
  medium=$(realpath "$2")
  rm -rf "$WINEPREFIX"
  WINEARCH=win32 timeout 300 wineboot -i >/dev/null 2>&1
  timeout 60 wineserver -w
  # The profile's folders of its own, not links into $HOME.
  local link
  find "$WINEPREFIX/drive_c/users" -type l -print0 | while IFS= read -r -d '' link; do
    rm "$link" && mkdir "$link"
  done
  ln -sfn "$medium" "$WINEPREFIX/dosdevices/d:"
  ln -sfn "$WINEPREFIX/no-disk" "$WINEPREFIX/dosdevices/e:"
  # The system's TrueType fonts, so that caption buttons draw as symbols, not letters.
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  mkdir -p "$WINEPREFIX/medium-f"
  ln -sfn "$WINEPREFIX/medium-f" "$WINEPREFIX/dosdevices/f:"
  mkdir -p "$WINEPREFIX/medium-iso"
  ln -sfn "$WINEPREFIX/medium-iso" "$WINEPREFIX/dosdevices/g:"
  local reg
  for reg in \
      "HKCU\\Software\\Wine\\Explorer /v Desktop /d Default" \
      "HKCU\\Software\\Wine\\Explorer\\Desktops /v Default /d 1024x768" \
      "HKLM\\Software\\Wine\\Drives /v d: /d cdrom" \
      "HKLM\\Software\\Wine\\Drives /v e: /d cdrom" \
      "HKLM\\Software\\Wine\\Drives /v g: /d cdrom"; do
    # shellcheck disable=SC2086
    timeout 60 wine reg add $reg /f >/dev/null 2>&1
  done
  # The drive types are read when the server starts.
  timeout 60 wineserver -w
}

# The server and the prefix's own services and desktop, started here with no pipe of ours:
# what the first program of the prefix starts inherits its output, and a test runner waits
# for that output to close.
start_wineserver() {
  wineserver -p >/dev/null 2>&1 </dev/null
  WINESERVER_STARTED=1
  timeout 60 wine cmd /c exit >/dev/null 2>&1 </dev/null
  (wine explorer /desktop=Default,1024x768 >/dev/null 2>&1 </dev/null &)
}

stop_session() {
  if [ -n "$WINESERVER_STARTED" ]; then
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    WINESERVER_STARTED=""
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}
