#!/usr/bin/env bash
# Builds the last commit twice, in two clones under different names, with different clocks and
# umasks, and compares SETUP.EXE, UNINST.EXE, medium.iso and every file of the medium byte for
# byte. Then
# builds it from a source archive, outside git, which must take the fixed date, and once more
# there with SOURCE_DATE_EPOCH set, which must take that.
# Usage: check_reproducible.sh [SOURCE_DIR [WORK_DIR [clones|dates]]]; only the product is built,
# not the tests. With "clones" or "dates" only that part runs (ctest runs them side by side).
set -euo pipefail
src=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
work=${2:-$src/build/mingw/reproducible}
part=${3:-both}
case "$part" in
  both | clones | dates) ;;
  *) echo "FAIL: unknown part $part (clones or dates)"; exit 1 ;;
esac
if ! commit=$(git -C "$src" rev-parse --verify -q HEAD 2>/dev/null); then
  echo "skipped: $src is not a git checkout"
  # Where nothing may be skipped (CI), a checkout that is no git one is a failure.
  [ -z "${SETUP_TESTS_NO_SKIP:-}" ] || { echo "FAIL: SETUP_TESTS_NO_SKIP is set"; exit 1; }
  exit 77
fi
[ -z "$(git -C "$src" status --porcelain --untracked-files=no)" ] ||
  echo "note: uncommitted changes are left out; this checks commit $commit"
unset SOURCE_DATE_EPOCH
# The clones are removed again on the next run: only ever inside the source's build folder.
case "$(realpath -m "$work")" in
  "$(realpath "$src")"/build/?*) rm -rf "$work" ;;
  *) echo "FAIL: refusing to remove $work: it is not inside $src/build"; exit 1 ;;
esac
mkdir -p "$work"

# build DIR CLOCK UMASK: the product of the commit in DIR, under a faked clock.
build() {
  (cd "$1" && umask "$3" &&
    faketime -f "$2" cmake --preset mingw >"$1.log" 2>&1 &&
    faketime -f "$2" cmake --build --preset mingw --target medium_iso >>"$1.log" 2>&1) ||
    { tail -30 "$1.log"; echo "FAIL: the build in $1 failed"; exit 1; }
}
clone() {
  git clone -q --no-checkout "$src" "$1"
  git -C "$1" checkout -q "$commit"
}
sums() {
  (cd "$1/build/mingw" && find medium -type f | LC_ALL=C sort | xargs sha256sum -- SETUP.EXE UNINST.EXE medium.iso)
}

# stamps DIR: the PE time stamps of SETUP.EXE and UNINST.EXE and the ISO's creation date, in seconds.
stamps() {
  /usr/bin/python3 - "$1/build/mingw/SETUP.EXE" "$1/build/mingw/UNINST.EXE" "$1/build/mingw/medium.iso" <<'PY'
import calendar, struct, sys, time
stamps = []
for program in sys.argv[1:3]:
    pe = open(program, "rb").read()
    offset = struct.unpack_from("<I", pe, 0x3C)[0]
    stamps.append(struct.unpack_from("<I", pe, offset + 8)[0])
iso = open(sys.argv[3], "rb").read(17 * 2048)
created = iso[16 * 2048 + 813:16 * 2048 + 827].decode()
print(*stamps, calendar.timegm(time.strptime(created, "%Y%m%d%H%M%S")))
PY
}

if [ "$part" != dates ]; then
  first=$work/a
  second=$work/second-clone-at-a-longer-path
  clone "$first"
  clone "$second"
  build "$first" "-3d" 022
  build "$second" "+400d" 077
  sums "$first" >"$work/a.sums"
  sums "$second" >"$work/b.sums"
  if ! diff -u "$work/a.sums" "$work/b.sums"; then
    echo "FAIL: two builds of $commit differ (lines above: first clone -, second clone +)"
    exit 1
fi
[ "$(wc -l <"$work/a.sums")" -ge 5 ] || { echo "FAIL: the medium is missing"; exit 1; }

committed=$(git -C "$src" log -1 --format=%ct "$commit")
[ "$(stamps "$first")" = "$committed $committed $committed" ] ||
  { echo "FAIL: dates $(stamps "$first") are not the commit's $committed"; exit 1; }
echo "reproducible: $(wc -l <"$work/a.sums") files the same in both clones of $commit"
fi
[ "$part" != clones ] || exit 0

archive=$work/from-archive
mkdir -p "$archive"
git -C "$src" archive "$commit" | tar -x -C "$archive"
build "$archive" "+0" 022
[ "$(stamps "$archive")" = "946684800 946684800 946684800" ] ||
  { echo "FAIL: outside git the dates are $(stamps "$archive"), not the fixed 2000-01-01"; exit 1; }
# SOURCE_DATE_EPOCH, when set, comes before both.
(export SOURCE_DATE_EPOCH=1234567890 && build "$archive" "+0" 022)
[ "$(stamps "$archive")" = "1234567890 1234567890 1234567890" ] ||
  { echo "FAIL: with SOURCE_DATE_EPOCH=1234567890 the dates are $(stamps "$archive")"; exit 1; }
echo "reproducible: the dates outside git and with SOURCE_DATE_EPOCH are as they must be"
