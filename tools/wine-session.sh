# Sourced by the run, test and bench commands: a private Wine prefix under build/, a display,
# and a kept-alive wineserver, all stopped again by stop_session (only what was started here).
# start_session does all of it, start_copied_session the same in a copy of a prefix made
# before (each test program's session, tools/test-session.sh), which a watchdog also stops when
# the script is killed; a step that fails says which and shows what it printed.

BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/mingw}
# The media only root can make (tools/fixtures.sh), when someone has made them.
FIXTURES_DIR=${FIXTURES_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/fixtures}
# What each test session copies as its drive D: when it starts, so that it runs what was just built.
SESSION_MEDIUM=${SESSION_MEDIUM:-$BUILD_DIR/medium}
export WINEDEBUG=${WINEDEBUG:--all}
# Each prefix is made for its own architecture; a WINEARCH=win32 left over stops wine in a
# 64-bit one.
unset WINEARCH
# No host menu entries for saved shortcuts, no offers to install Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# The Xvfb screen holds the largest Wine desktop a test asks for; the desktop is what programs see.
SESSION_SCREEN=${SESSION_SCREEN:-2560x1440}
SESSION_DESKTOP=${SESSION_DESKTOP:-1024x768}

# What was started here, to be stopped again: Xvfb servers and the prefixes whose wineserver runs.
XVFB_PIDS=()
SERVER_PREFIXES=()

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
    # The copied medium is read-only, which stops rm for anyone but root. A session's watchdog
    # may be removing the same folder.
    "$build"/?*) chmod -R u+w "$target" 2>/dev/null || true; rm -rf "$target" ;;
    *) echo "refusing to remove $1: it is not inside the build directory $build" >&2; return 1 ;;
  esac
}

start_xvfb() {
  local fifo display log
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  log=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${SESSION_SCREEN}x24" -nolisten tcp 3>"$fifo" >"$log" 2>&1 &
  XVFB_PIDS+=($!)
  if ! read -r -t 30 display <"$fifo"; then
    rm -f "$fifo"
    echo "Xvfb did not start within 30 s; its output:" >&2
    sed 's/^/  | /' "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$fifo" "$log"
  export DISPLAY=":$display"
}

# map_fixtures: the media of tools/fixtures.sh that are in place, as drives of the prefix: H: the
# small volume, I: the scratched disc and J: its files, K: the slow disc and L: its files, M: the
# stalling disc and N: its files. Those
# not in place are named in MISSING_FIXTURES.
MISSING_FIXTURES=""
map_fixtures() {
  local letter_name letter name
  MISSING_FIXTURES=""
  for letter_name in h:small-volume i:scratched-disc j:scratched-disc-files k:slow-disc l:slow-disc-files \
      m:stalling-disc n:stalling-disc-files; do
    letter=${letter_name%%:*}
    name=${letter_name#*:}
    if ! mountpoint -q "$FIXTURES_DIR/${name%-files}" 2>/dev/null; then
      [ "$name" != "${name%-files}" ] || MISSING_FIXTURES+="${MISSING_FIXTURES:+, }$name"
      continue
    fi
    ln -sfn "$FIXTURES_DIR/$name" "$WINEPREFIX/dosdevices/$letter:"
  done
}

# copy_medium MEDIUM: a copy of the medium as the prefix's drive D:, read-only as a pressed CD's
# files and folders are.
copy_medium() {
  if [ ! -d "$1" ]; then
    echo "no medium at $1: build it first (bash tools/build.sh)" >&2
    return 1
  fi
  cp -r "$1" "$WINEPREFIX/medium-d"
  chmod -R a-w "$WINEPREFIX/medium-d"
  ln -sfn "$WINEPREFIX/medium-d" "$WINEPREFIX/dosdevices/d:"
}

# The recipe of a prefix: a prefix made by another Wine or another make_prefix is made again.
prefix_recipe() {
  { wine --version; declare -f make_prefix map_fixtures; } | sha256sum | cut -d' ' -f1
}

# prefix_is_current DIR: DIR is a whole prefix that make_prefix made as it would make it now.
prefix_is_current() {
  [ -f "$1/.made-by" ] && [ "$(cat "$1/.made-by")" = "$(prefix_recipe)" ]
}

# make_prefix [--win64] DIR [MEDIUM]: a fresh prefix (32-bit, or 64-bit with WoW64) with a copy of
# the medium as CD-ROM drive D: (without MEDIUM, each copy of the prefix gets its own), an empty
# CD-ROM drive E:, a drive F: for media the tests lay out themselves, a CD-ROM drive G: for the
# files of the medium's image, and the prepared fixtures from H: on.
make_prefix() {
  local arch=win32 view=""
  if [ "$1" = --win64 ]; then
    # There reg.exe is the 32-bit one, which writes Wine's own keys into the 32-bit view.
    arch=win64 view=/reg:64
    shift
  fi
  export WINEPREFIX=$1
  remove_build_dir "$WINEPREFIX"
  logged "Creating the Wine prefix $WINEPREFIX" env WINEARCH=$arch timeout 300 wineboot -i
  logged "Waiting for wineboot's server to exit" timeout 60 wineserver -w
  # The profile's folders of its own, not links into $HOME.
  local link
  find "$WINEPREFIX/drive_c/users" -type l -print0 | while IFS= read -r -d '' link; do
    rm "$link" && mkdir "$link"
  done
  if [ -n "${2:-}" ]; then
    copy_medium "$2"
  else
    ln -sfn "$WINEPREFIX/medium-d" "$WINEPREFIX/dosdevices/d:"
  fi
  ln -sfn "$WINEPREFIX/no-disk" "$WINEPREFIX/dosdevices/e:"
  # The system's TrueType fonts, so that caption buttons draw as symbols, not letters.
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  mkdir -p "$WINEPREFIX/medium-f"
  ln -sfn "$WINEPREFIX/medium-f" "$WINEPREFIX/dosdevices/f:"
  mkdir -p "$WINEPREFIX/medium-iso"
  ln -sfn "$WINEPREFIX/medium-iso" "$WINEPREFIX/dosdevices/g:"
  map_fixtures
  # A program that crashes prints its backtrace and ends, rather than wait on the crash dialog.
  local reg
  for reg in \
      "HKCU\\Software\\Wine\\Explorer /v Desktop /d Default" \
      "HKCU\\Software\\Wine\\Explorer\\Desktops /v Default /d $SESSION_DESKTOP" \
      "HKLM\\Software\\Wine\\Drives /v d: /d cdrom $view" \
      "HKLM\\Software\\Wine\\Drives /v e: /d cdrom $view" \
      "HKLM\\Software\\Wine\\Drives /v g: /d cdrom $view" \
      "HKLM\\Software\\Wine\\Drives /v i: /d cdrom $view" \
      "HKLM\\Software\\Wine\\Drives /v k: /d cdrom $view" \
      "HKLM\\Software\\Wine\\Drives /v m: /d cdrom $view" \
      "HKCU\\Software\\Wine\\WineDbg /v ShowCrashDialog /t REG_DWORD /d 0"; do
    # shellcheck disable=SC2086
    logged "Setting the prefix's registry" timeout 60 wine reg add $reg /f
  done
  # The drive types are read when the server starts.
  logged "Waiting for the prefix's server to exit" timeout 60 wineserver -w
  prefix_recipe >"$WINEPREFIX/.made-by"
}

# copy_prefix TEMPLATE DIR: at DIR, a prefix as make_prefix made TEMPLATE, in a fraction of the
# time and room: the programs and libraries of Wine's own under drive_c/windows, which nothing
# writes into, are hard links to the template's; everything else is copied, the drives that
# lie inside the prefix lead into the copy, and D: is a copy of SESSION_MEDIUM as it is now.
copy_prefix() {
  local template=$1 entry
  export WINEPREFIX=$2
  remove_build_dir "$WINEPREFIX"
  mkdir -p "$WINEPREFIX/drive_c"
  for entry in "$template"/* "$template"/.update-timestamp; do
    case $entry in
      "$template/drive_c" | "$template/medium-d") ;;
      *) cp -a "$entry" "$WINEPREFIX/" ;;
    esac
  done
  for entry in "$template"/drive_c/*; do
    [ "$entry" = "$template/drive_c/windows" ] || cp -a "$entry" "$WINEPREFIX/drive_c/"
  done
  cp -al "$template/drive_c/windows" "$WINEPREFIX/drive_c/"
  find "$WINEPREFIX/drive_c/windows" -type f -not \( -iname '*.dll' -o -iname '*.exe' \
      -o -iname '*.drv' -o -iname '*.sys' -o -iname '*.nls' -o -iname '*.ocx' -o -iname '*.acm' \
      -o -iname '*.cpl' -o -iname '*.tlb' -o -iname '*.ttf' -o -iname '*.vxd' -o -iname '*.ax' \
      -o -iname '*.ds' -o -iname '*.com' -o -iname '*.msstyles' \) -print0 |
    while IFS= read -r -d '' entry; do
      cp -p "$entry" "$entry.copy" && mv -f "$entry.copy" "$entry"
    done
  local letter
  for letter in e f g; do
    ln -sfn "$WINEPREFIX/$(basename "$(readlink "$template/dosdevices/$letter:")")" "$WINEPREFIX/dosdevices/$letter:"
  done
  copy_medium "$SESSION_MEDIUM"
}

# The server and the prefix's own services and desktop, started here with no pipe of ours:
# what the first program of the prefix starts inherits its output, and a test runner waits
# for that output to close.
start_wineserver() {
  if ! wineserver -p >/dev/null 2>&1 </dev/null; then
    echo "wineserver -p failed to start for $WINEPREFIX" >&2
    return 1
  fi
  SERVER_PREFIXES+=("$WINEPREFIX")
  if ! timeout 60 wine cmd /c exit >/dev/null 2>&1 </dev/null; then
    echo "The prefix's services did not start within 60 s (wine cmd /c exit failed)" >&2
    return 1
  fi
  (wine explorer "/desktop=Default,$SESSION_DESKTOP" >/dev/null 2>&1 </dev/null &)
}

# start_session [--host-display] PREFIX MEDIUM: a display (our own Xvfb unless --host-display),
# a fresh prefix at PREFIX with MEDIUM as D:, and its server; exports DISPLAY and WINEPREFIX for
# them. All that was started is stopped again when the script exits.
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

# start_copied_session TEMPLATE PREFIX: the same with a copy of the prefix TEMPLATE at PREFIX,
# which is removed again at the end, also when the script is ended by a signal; a watchdog does
# the same when it is killed outright (ctest's timeout kills the script's processes with SIGKILL).
start_copied_session() {
  trap 'stop_session; remove_build_dir "$WINEPREFIX"' EXIT
  local signal
  for signal in HUP INT TERM; do
    # shellcheck disable=SC2064
    trap "end_on_signal $signal" "$signal"
  done
  start_xvfb
  start_watchdog "$2"
  copy_prefix "$1" "$2"
  start_wineserver
}

# run_in_session COMMAND...: runs the command as a child, which a signal to the script ends
# first; its exit code is the command's.
PROGRAM_PID=""
run_in_session() {
  local rc=0
  # A background command's input would be /dev/null.
  "$@" <&0 &
  PROGRAM_PID=$!
  wait "$PROGRAM_PID" || rc=$?
  PROGRAM_PID=""
  return "$rc"
}

# end_on_signal NAME: ends the program of the session, then the script (the EXIT trap stops the
# session), as the signal would have.
end_on_signal() {
  local i
  if [ -n "$PROGRAM_PID" ]; then
    kill -TERM "$PROGRAM_PID" 2>/dev/null || true
    for i in $(seq 100); do
      kill -0 "$PROGRAM_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$PROGRAM_PID" 2>/dev/null || true
  fi
  exit $((128 + $(kill -l "$1")))
}

# started_at PID: when the process started (in clock ticks since boot), empty for none or a zombie.
started_at() {
  local stat
  read -r stat <"/proc/$1/stat" 2>/dev/null || return 0
  # The fields after the program's name, which is in parentheses: the state, then the 19th
  # after it is the start time.
  # shellcheck disable=SC2086
  set -- ${stat##*) }
  [ "$1" = Z ] || echo "${20}"
}

# start_watchdog PREFIX: a process outside the script's tree (ctest kills the whole tree) that,
# once the script is gone however it ended, stops the prefix's server and every program of the
# prefix and the display and removes the prefix. All of it may have been done already; none of it
# is another's.
start_watchdog() {
  local prefix=$1 owner=$$ owner_since xvfb=${XVFB_PIDS[0]} xvfb_since
  owner_since=$(started_at "$owner")
  xvfb_since=$(started_at "$xvfb")
  (
    (
      set +e
      trap - ERR
      trap '' HUP INT
      exec </dev/null >/dev/null 2>&1
      # Read by the shell itself: a watchdog runs beside each test, twice a second.
      local stat
      while read -r stat <"/proc/$owner/stat"; do
        # shellcheck disable=SC2086
        set -- ${stat##*) }
        if [ "$1" = Z ] || [ "${20}" != "$owner_since" ]; then
          break
        fi
        sleep 0.5
      done
      WINEPREFIX=$prefix timeout 30 wineserver -k
      # A program of the prefix that was starting as its server went waits for ever.
      local left
      for left in $(grep -lzxF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null); do
        left=${left#/proc/}
        kill -KILL "${left%/environ}"
      done
      [ "$(started_at "$xvfb")" != "$xvfb_since" ] || kill "$xvfb"
      remove_build_dir "$prefix"
    ) &
  )
}

stop_session() {
  local prefix pid i
  for prefix in "${SERVER_PREFIXES[@]}"; do
    WINEPREFIX=$prefix timeout 30 wineserver -k >/dev/null 2>&1 || true
  done
  SERVER_PREFIXES=()
  for pid in "${XVFB_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
    # Xvfb ends on TERM at once; one that does not is killed after 10 s.
    for i in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  XVFB_PIDS=()
}

# stop_left_sessions: the servers of test sessions (tools/test-session.sh) under this build that
# did not stop their own, as when ctest ended one at its timeout, and the copies they ran in.
stop_left_sessions() {
  local prefix
  for prefix in "$BUILD_DIR"/sessions/*/; do
    [ -d "$prefix" ] || continue
    WINEPREFIX=$prefix timeout 30 wineserver -k >/dev/null 2>&1 || true
  done
  remove_build_dir "$BUILD_DIR/sessions"
}
