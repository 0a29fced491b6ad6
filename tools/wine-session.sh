# Sourced by the run, test and bench commands: a private Wine prefix under build/, a display,
# and a kept-alive wineserver, all stopped again by stop_session (only what was started here).
# start_session does all of it; a step that fails says which and shows what it printed.

BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/mingw}
export WINEDEBUG=${WINEDEBUG:--all}
# No host menu entries for saved shortcuts, no offers to install Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# The Xvfb screen holds the largest Wine desktop a test asks for; the desktop is what programs see.
SESSION_SCREEN=${SESSION_SCREEN:-2560x1440}
SESSION_DESKTOP=${SESSION_DESKTOP:-1024x768}

XVFB_PID=""
WINESERVER_STARTED=""
XVFB_LOG=""

# Under set -e a failing command ends the script; say which one and where. A function that
# returns a failure has said why itself.
on_error() {
  case $2 in return*) return 0;; esac
  echo "${BASH_SOURCE[1]:-$0}:${BASH_LINENO[0]}: \"$2\" failed (exit $1)" >&2
}
set -o errtrace
trap 'on_error $? "$BASH_COMMAND"' ERR

# logged WHAT COMMAND...: runs the command with its output kept aside; when it fails, says what
# failed and shows that output.
logged() {
  local what=$1 log rc=0
  shift
  log=$(mktemp)
  "$@" >"$log" 2>&1 </dev/null || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "$what failed (exit $rc$([ "$rc" -eq 124 ] && echo ", timed out")): $*" >&2
    sed 's/^/  | /' "$log" >&2
    rm -f "$log"
    return "$rc"
  fi
  rm -f "$log"
}

# remove_build_dir DIR: rm -rf, but only of a folder that lies inside the build directory.
remove_build_dir() {
  local build target
  build=$(realpath -m "$BUILD_DIR")
  target=$(realpath -m "${1:-.}")
  case "$target" in
    # The copied medium is read-only, which stops rm for anyone but root.
    "$build"/?*) { [ ! -e "$target" ] || chmod -R u+w "$target"; } && rm -rf "$target" ;;
    *) echo "refusing to remove $1: it is not inside the build directory $build" >&2; return 1 ;;
  esac
}

start_xvfb() {
  local fifo display
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  XVFB_LOG=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${SESSION_SCREEN}x24" -nolisten tcp 3>"$fifo" >"$XVFB_LOG" 2>&1 &
  XVFB_PID=$!
  if ! read -r -t 30 display <"$fifo"; then
    rm -f "$fifo"
    echo "Xvfb did not start within 30 s; its output:" >&2
    sed 's/^/  | /' "$XVFB_LOG" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$display"
}

# make_prefix DIR MEDIUM: a fresh 32-bit prefix with a copy of the medium as CD-ROM drive D:,
# read-only as a pressed CD's files and folders are, an empty CD-ROM drive E:, a drive F: for
# media the tests lay out themselves, and a CD-ROM drive G: for the files of the medium's image.
make_prefix() {
  export WINEPREFIX=$1
  local medium
  medium=$(realpath -e "$2")
  # The media of the last session may have been left without write permission.
  [ -d "$WINEPREFIX" ] && chmod -R u+w "$WINEPREFIX"/medium-* 2>/dev/null || true
  remove_build_dir "$WINEPREFIX"
  logged "Creating the Wine prefix $WINEPREFIX" env WINEARCH=win32 timeout 300 wineboot -i
  logged "Waiting for wineboot's server to exit" timeout 60 wineserver -w
  # The profile's folders of its own, not links into $HOME.
  local link
  find "$WINEPREFIX/drive_c/users" -type l -print0 | while IFS= read -r -d '' link; do
    rm "$link" && mkdir "$link"
  done
  cp -r "$medium" "$WINEPREFIX/medium-d"
  chmod -R a-w "$WINEPREFIX/medium-d"
  ln -sfn "$WINEPREFIX/medium-d" "$WINEPREFIX/dosdevices/d:"
  ln -sfn "$WINEPREFIX/no-disk" "$WINEPREFIX/dosdevices/e:"
  # The system's TrueType fonts, so that caption buttons draw as symbols, not letters.
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  mkdir -p "$WINEPREFIX/medium-f"
  ln -sfn "$WINEPREFIX/medium-f" "$WINEPREFIX/dosdevices/f:"
  mkdir -p "$WINEPREFIX/medium-iso"
  ln -sfn "$WINEPREFIX/medium-iso" "$WINEPREFIX/dosdevices/g:"
  # A program that crashes prints its backtrace and ends, rather than wait on the crash dialog.
  local reg
  for reg in \
      "HKCU\\Software\\Wine\\Explorer /v Desktop /d Default" \
      "HKCU\\Software\\Wine\\Explorer\\Desktops /v Default /d $SESSION_DESKTOP" \
      "HKLM\\Software\\Wine\\Drives /v d: /d cdrom" \
      "HKLM\\Software\\Wine\\Drives /v e: /d cdrom" \
      "HKLM\\Software\\Wine\\Drives /v g: /d cdrom" \
      "HKCU\\Software\\Wine\\WineDbg /v ShowCrashDialog /t REG_DWORD /d 0"; do
    # shellcheck disable=SC2086
    logged "Setting the prefix's registry" timeout 60 wine reg add $reg /f
  done
  # The drive types are read when the server starts.
  logged "Waiting for the prefix's server to exit" timeout 60 wineserver -w
}

# The server and the prefix's own services and desktop, started here with no pipe of ours:
# what the first program of the prefix starts inherits its output, and a test runner waits
# for that output to close.
start_wineserver() {
  if ! wineserver -p >/dev/null 2>&1 </dev/null; then
    echo "wineserver -p failed to start for $WINEPREFIX" >&2
    return 1
  fi
  WINESERVER_STARTED=1
  if ! timeout 60 wine cmd /c exit >/dev/null 2>&1 </dev/null; then
    echo "The prefix's services did not start within 60 s (wine cmd /c exit failed)" >&2
    return 1
  fi
  (wine explorer "/desktop=Default,$SESSION_DESKTOP" >/dev/null 2>&1 </dev/null &)
}

# start_session [--host-display] PREFIX MEDIUM: a display (our own Xvfb unless --host-display),
# a fresh prefix at PREFIX with MEDIUM as D:, and its server; stopped again when the script exits.
start_session() {
  local own_display=1
  if [ "${1:-}" = --host-display ]; then
    own_display=""
    shift
  fi
  trap stop_session EXIT
  [ -z "$own_display" ] || start_xvfb
  make_prefix "$1" "$2"
  start_wineserver
}

stop_session() {
  if [ -n "$WINESERVER_STARTED" ]; then
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    WINESERVER_STARTED=""
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    # Xvfb ends on TERM at once; one that does not is killed after 10 s.
    local i
    for i in $(seq 100); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
    rm -f "$XVFB_LOG"
  fi
}
