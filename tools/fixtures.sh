#!/usr/bin/env bash
# Prepares, as root, the media that only root can make, for the tests run by USER (by default the
# owner of the checkout), under build/fixtures/ of this checkout:
#   small-volume/          a real 8 MiB volume (tmpfs): a disk that fills up
#   scratched-disc/        a read-only view of scratched-disc-files/ whose reads fail past 2 MB
#   slow-disc/             a read-only view of slow-disc-files/ that reads at a CD's 7.8 MB/s
#   stalling-disc/         the same of stalling-disc-files/, where one read of each opened file
#                          past 4 MB stalls for 8 s, as a drive retrying a bad sector
# The *-files/ folders are the user's own, where the tests lay out what the views show.
# tools/wine-session.sh maps whatever is there as drives of the test prefix.
#
#   bash tools/fixtures.sh [USER]      prepare them; what is already in place is kept
#   bash tools/fixtures.sh --remove    unmount them again
set -euo pipefail
cd "$(dirname "$0")/.."
fixtures=$PWD/build/fixtures

if [ "$(id -u)" -ne 0 ]; then
  echo "fixtures: mounting needs root; run it as root or with sudo" >&2
  exit 1
fi

mounts=(small-volume scratched-disc slow-disc stalling-disc)

# in_place MOUNTPOINT: mounted and answering. A view whose server died answers nothing
# ("Transport endpoint is not connected") and is taken down to be mounted again.
in_place() {
  mounted "$1" || return 1
  ls "$1" >/dev/null 2>&1 && return 0
  umount "$1" 2>/dev/null || umount -l "$1"
  return 1
}

# mounted PATH: something is mounted there, answering or not.
mounted() {
  awk -v path="$1" '$2 == path { found = 1 } END { exit !found }' /proc/mounts
}

if [ "${1:-}" = --remove ]; then
  for m in "${mounts[@]}"; do
    while mounted "$fixtures/$m"; do
      umount "$fixtures/$m" 2>/dev/null || umount -l "$fixtures/$m"
    done
  done
  exit 0
fi

user=${1:-$(stat -c %U .)}
uid=$(id -u "$user")
gid=$(id -g "$user")

install -d -o "$uid" -g "$gid" "$PWD/build" "$fixtures"

if ! in_place "$fixtures/small-volume"; then
  install -d -o "$uid" -g "$gid" "$fixtures/small-volume"
  mount -t tmpfs -o "size=8m,mode=0755,uid=$uid,gid=$gid" small-volume "$fixtures/small-volume"
fi

# view NAME ARGS...: NAME/ shows NAME-files/ through tools/medium-view.py with ARGS.
view() {
  local name=$1 i
  shift
  install -d -o "$uid" -g "$gid" "$fixtures/$name-files"
  in_place "$fixtures/$name" && return 0
  install -d -o "$uid" -g "$gid" "$fixtures/$name"
  # Its own session and no pipe of the caller's: it outlives this script, and a caller that
  # waits for its output to close is not kept waiting.
  setsid /usr/bin/python3 tools/medium-view.py "$fixtures/$name-files" "$fixtures/$name" "$@" \
    >"$fixtures/$name.log" 2>&1 </dev/null &
  for i in $(seq 100); do
    mountpoint -q "$fixtures/$name" && return 0
    sleep 0.1
  done
  echo "fixtures: the view $fixtures/$name did not come up within 10 s; its output:" >&2
  sed 's/^/  | /' "$fixtures/$name.log" >&2
  return 1
}
view scratched-disc --fail-after 2000000
view slow-disc --rate 7800000
view stalling-disc --rate 7800000 --stall-at 4000000 --stall-seconds 8
echo "fixtures: $fixtures holds small-volume, scratched-disc, slow-disc and stalling-disc for $user"
