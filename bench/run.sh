#!/usr/bin/env bash
# Benchmarks of the setup, each against its floor measured side by side in the same run:
# start-up against a one-dialog program; private bytes of a whole run against the one-dialog
# program that also loads shell32 and ole32 and runs a worker thread, with the others beside it;
# copying in memory against CopyFileA of the same files with the SHA-256 of as many bytes, the
# floor of a copy that records a hash of what it wrote; the same copy on the disk against that
# followed by FlushFileBuffers of each copy, the floor of a copy that survives a power cut; the run
# from a medium at a CD's speed against the time that medium needs to deliver the same bytes;
# and the size of SETUP.EXE with what it is made of. Not part of the tests.
# RUNS (default 9) sets how many runs each figure is taken over (start-up three times that),
# RUNS_COPY (default 15) the rounds of copying and RUNS_CD (default 3) the runs from the
# CD-speed medium. Each target is judged on a figure that holds still from run to run and
# machine to machine (bench/RESULTS.md says why each): for start-up the mean of the fastest third
# of the runs, for copying the median of each round's own ratio, for the CD-speed run the least,
# for memory the median; the median of the times is printed beside. Figures marked "(shown)" are not judged.
# It ends with a table for bench/RESULTS.md and the list of misses, and exits with 1 when a
# judged figure misses its target.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-9}
RUNS_CD=${RUNS_CD:-3}
RUNS_COPY=${RUNS_COPY:-15}

source tools/wine-session.sh
logged "Building" bash tools/build.sh
start_session "$BUILD_DIR/wine-bench" "$BUILD_DIR/medium"
F="$WINEPREFIX/medium-f"
driver="$BUILD_DIR/bench/bench_driver.exe"
# bench ARGS...: the driver's report, or what it printed and a failure.
bench() {
  local out
  if ! out=$(timeout 900 wine "$driver" "$@" 2>&1); then
    echo "The benchmark driver failed: $*" >&2
    sed 's/^/  | /' <<<"$out" >&2
    return 1
  fi
  printf '%s\n' "$out"
}
value() {
  local v
  v=$(tr -d '\r' | awk -v k="$1" '$1 == k { print $2 }')
  [ -n "$v" ] || { echo "The benchmark driver reported no $1" >&2; return 1; }
  echo "$v"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
kib() { echo "$(($1 / 1024)) KiB"; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1e6 }'; }
# Of the numbers given: the median, the mean of the fastest (smallest) third, the least.
med() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
fast() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { n = int((NR + 2) / 3); for (i = 1; i <= n; i++) t += a[i]; printf "%.1f\n", t / n }'; }
least() { printf '%s\n' "$@" | sort -g | head -1; }
most() { printf '%s\n' "$@" | sort -g | tail -1; }
# judge WHAT VALUE LIMIT UNIT: keeps a sentence for the end when VALUE is above LIMIT.
misses=()
judge() {
  if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v > l) }'; then
    misses+=("$1 misses its target: it is $2$4; the target is at most $3.")
  fi
}
# row CELLS...: a line of the table printed at the end.
rows=()
row() {
  local line="|" cell
  for cell in "$@"; do line+=" $cell |"; done
  rows+=("$line")
}
skipped=()

# The in-memory volume: the medium as S: and the install root as T:, both on a tmpfs, so that
# copying there measures the programs rather than the disk's write-back of earlier runs.
mem=$(mktemp -d /dev/shm/setup-bench.XXXXXX)
remove_mem() {
  case "$mem" in
    /dev/shm/setup-bench.?*) rm -rf "$mem" ;;
  esac
}
# remove_scratch DIR: rm -rf of a folder in the in-memory volume or in the build directory.
remove_scratch() {
  case "$(realpath -m "$1")" in
    "$mem"/?*) rm -rf "$1" ;;
    *) remove_build_dir "$1" ;;
  esac
}
cd_pid=""
stop_cd_view() {
  if [ -n "$cd_pid" ]; then
    umount "$cd_view" 2>/dev/null || umount -l "$cd_view" 2>/dev/null || true
    wait "$cd_pid" 2>/dev/null || true
    cd_pid=""
  fi
}
trap 'stop_cd_view; remove_mem; stop_session' EXIT
S="$mem/medium" T="$mem/root"
mkdir -p "$S" "$T/Program Files"
ln -sfn "$S" "$WINEPREFIX/dosdevices/s:"
ln -sfn "$T" "$WINEPREFIX/dosdevices/t:"
# program_files DIR: where the setup installs from now on.
program_files() {
  logged "Setting ProgramFilesDir" timeout 60 wine reg add \
    'HKLM\Software\Microsoft\Windows\CurrentVersion' /v ProgramFilesDir /d "$1" /f
}
titles=(Pimlo Zig2 Nessa)
# titles_of_size DIR MIB: the medium's titles in DIR become MIB MiB of noise each.
titles_of_size() {
  local t
  for t in "${titles[@]}"; do head -c $(($2 << 20)) /dev/urandom >"$1/$t/$t.exe"; done
}
sample_titles() {
  local t
  for t in "${titles[@]}"; do cp "$BUILD_DIR/medium/$t/$t.exe" "$1/$t/"; done
}

# The small medium, with the floor programs beside the setup, on the disk and in memory.
for m in "$F" "$S"; do
  cp -r "$BUILD_DIR/medium/." "$m/"
  cp "$BUILD_DIR/bench/floor_dialog.exe" "$BUILD_DIR/bench/floor_shell.exe" "$BUILD_DIR/bench/floor_worker.exe" "$m/"
done

# A start takes a tenth of a second, and a busy machine delays many: three times the runs.
runs_startup=$((3 * RUNS))
echo "== start-up: process start to first window shown ($runs_startup runs each, interleaved)"
out=$(bench startup "$runs_startup" 'F:\SETUP.EXE' 'F:\floor_dialog.exe')
s=$(value startup_setup_fast_ms <<<"$out"); f=$(value startup_floor_fast_ms <<<"$out")
r=$(ratio "$s" "$f")
sm=$(value startup_setup_ms <<<"$out"); fm=$(value startup_floor_ms <<<"$out")
echo "  fastest third: SETUP.EXE $s ms, one-dialog floor $f ms, ratio $r (target <= 1.15)"
echo "  median:        SETUP.EXE $sm ms, one-dialog floor $fm ms, ratio $(ratio "$sm" "$fm")"
judge "Start-up (fastest third)" "$r" 1.15 " times the one-dialog floor"
row "start-up: process start to first window shown, fastest third of $runs_startup" "$s ms" \
  "$f ms (one-dialog program)" "$r" "$(ratio "$sm" "$fm")" "<= 1.15"

program_files 'T:\Program Files'
echo "== memory of a whole run, titles of 8 MiB, in memory ($RUNS runs)"
# Titles larger than the copy's buffers, so that every page of them is used, as from a real disc.
titles_of_size "$S" 8
ps=(); pws=(); p1=(); p2=(); p3=(); w1=(); w2=()
for _ in $(seq "$RUNS"); do
  out=$(bench memory 'S:\SETUP.EXE' 'S:\floor_dialog.exe' 'S:\floor_shell.exe' 'S:\floor_worker.exe')
  ps+=("$(value private_setup_bytes <<<"$out")"); pws+=("$(value peak_ws_setup_bytes <<<"$out")")
  p1+=("$(value private_floor1_bytes <<<"$out")"); w1+=("$(value peak_ws_floor1_bytes <<<"$out")")
  p2+=("$(value private_floor2_bytes <<<"$out")"); w2+=("$(value peak_ws_floor2_bytes <<<"$out")")
  p3+=("$(value private_floor3_bytes <<<"$out")")
done
s=$(med "${ps[@]}"); f1=$(med "${p1[@]}"); f2=$(med "${p2[@]}"); f3=$(med "${p3[@]}")
r=$(ratio "$s" "$f3")
echo "  private bytes, median: SETUP.EXE $(kib "$s") (runs from $(kib "$(least "${ps[@]}")") to $(kib "$(most "${ps[@]}")")),"
echo "    floor with shell32, ole32 and a worker thread $(kib "$f3"), ratio $r (target <= 1.25: the copy runs a second thread, which flushes beside it);"
echo "    floor with shell32 and ole32 $(kib "$f2"), ratio $(ratio "$s" "$f2"); plain one-dialog floor $(kib "$f1"), ratio $(ratio "$s" "$f1") (both shown)"
judge "Private bytes against the floor with shell32, ole32 and a worker thread (median)" "$r" 1.25 " times that floor"
row "private bytes of a whole run (largest sampled), median of $RUNS" "$(kib "$s")" \
  "$(kib "$f3") (one-dialog program loading shell32 and ole32, with a worker thread)" "$r" "–" "<= 1.25 (a second thread)"
row "the same against that program without the thread (shown)" "$(kib "$s")" "$(kib "$f2")" \
  "$(ratio "$s" "$f2")" "–" ""
row "the same against the plain one-dialog program (shown)" "$(kib "$s")" "$(kib "$f1")" \
  "$(ratio "$s" "$f1")" "–" ""
s=$(least "${pws[@]}"); sm=$(med "${pws[@]}")
f1=$(med "${w1[@]}"); f2=$(med "${w2[@]}")
echo "  peak working set (shown): SETUP.EXE least $(kib "$s"), median $(kib "$sm"), most $(kib "$(most "${pws[@]}")");"
echo "    floor with shell32 and ole32 $(kib "$f2"), ratio $(ratio "$s" "$f2") (median $(ratio "$sm" "$f2")); plain floor $(kib "$f1"), ratio $(ratio "$s" "$f1") (median $(ratio "$sm" "$f1"))"
row "peak working set, least of $RUNS (shown)" "$(kib "$s")" "$(kib "$f2") (loading shell32 and ole32)" \
  "$(ratio "$s" "$f2")" "$(ratio "$sm" "$f2")" ""
row "the same against the plain one-dialog program (shown)" "$(kib "$s")" "$(kib "$f1")" \
  "$(ratio "$s" "$f1")" "$(ratio "$sm" "$f1")" ""

# copy_series DRIVE FROM_DIR TARGET_DRIVE TARGET_DIR SYNC: times the setup's copying of three
# 256 MiB programs (from each title's folder made to its program in place, summed) within whole
# runs, bare CopyFileA of the same three files from the same drive to the same drive (with SYNC,
# each copy followed by FlushFileBuffers of it), and cp of them. Sets copy_fast, copy_med, cf_fast, cf_med, cp_fast, cp_med and pair_med, the median of
# the rounds' own ratios.
copy_series() {
  local drive=$1 from=$2 to_drive=$3 to_dir=$4 flush=$5 t t0 t1
  local copies=() copyfile=() cps=() sources=() floor_mode=copyfile
  [ -z "$flush" ] || floor_mode=copyflush
  titles_of_size "$from" 256
  for t in "${titles[@]}"; do sources+=("$drive:\\$t\\$t.exe"); done
  # One round not timed: the first writes of a fresh machine's memory are the slowest.
  bench install 1 "$drive:\\SETUP.EXE" >/dev/null
  # The setup, CopyFileA and cp one after another in each round, so that each meets the same
  # state of the machine. On the disk each starts with nothing left to write back from the last.
  for _ in $(seq "$RUNS_COPY"); do
    [ -z "$flush" ] || sync
    copies+=("$(bench install 1 "$drive:\\SETUP.EXE" | value programs_ms)")
    [ -z "$flush" ] || sync
    copyfile+=("$(bench "$floor_mode" "$to_drive:\\copyfile-target" "${sources[@]}" | value copyfile_ms)")
    remove_scratch "$to_dir/cp-target"; mkdir -p "$to_dir/cp-target"
    [ -z "$flush" ] || sync
    t0=$(date +%s%N)
    for t in "${titles[@]}"; do cp "$from/$t/$t.exe" "$to_dir/cp-target/"; done
    t1=$(date +%s%N)
    cps+=("$(ms $((t1 - t0)))")
  done
  remove_scratch "$to_dir/cp-target"
  sample_titles "$from"
  copy_fast=$(fast "${copies[@]}"); copy_med=$(med "${copies[@]}")
  # Each round's setup against that round's CopyFileA, which ran just after it: a slow spell of
  # the machine slows both sides of a round, where the fastest of each side may come from
  # different rounds.
  local pairs=() i
  for i in "${!copies[@]}"; do pairs+=("$(ratio "${copies[$i]}" "${copyfile[$i]}")"); done
  pair_med=$(med "${pairs[@]}")
  cf_fast=$(fast "${copyfile[@]}"); cf_med=$(med "${copyfile[@]}")
  cp_fast=$(fast "${cps[@]}"); cp_med=$(med "${cps[@]}")
  echo "  fastest third: the setup $copy_fast ms; CopyFileA $cf_fast ms, ratio $(ratio "$copy_fast" "$cf_fast"); cp $cp_fast ms, ratio $(ratio "$copy_fast" "$cp_fast")"
  echo "  median:        the setup $copy_med ms; CopyFileA $cf_med ms, ratio $(ratio "$copy_med" "$cf_med"); cp $cp_med ms, ratio $(ratio "$copy_med" "$cp_med")"
}

echo "== copying three programs of 256 MiB in memory (tmpfs), within whole runs ($RUNS_COPY rounds)"
sync
copy_series S "$S" T "$T" ""
r=$pair_med
echo "  judged: the median of the rounds' ratios to CopyFileA, $r (target <= 1.10); fastest thirds $(ratio "$copy_fast" "$cf_fast")"
judge "Copying in memory against CopyFileA (median of the rounds' ratios)" "$r" 1.10 " times CopyFileA"
row "copying three 256 MiB programs in memory (each from its folder made to the program in place), median of $RUNS_COPY rounds' ratios" \
  "$copy_med ms" "$cf_med ms (\`CopyFileA\` of the same three files and the SHA-256 of as many bytes, in the same round)" "$r" "–" "<= 1.10"
row "the same, fastest third of each side (shown)" "$copy_fast ms" "$cf_fast ms" "$(ratio "$copy_fast" "$cf_fast")" \
  "$(ratio "$copy_med" "$cf_med")" ""
row "the same against \`cp\` (shown)" "$copy_fast ms" "$cp_fast ms" "$(ratio "$copy_fast" "$cp_fast")" \
  "$(ratio "$copy_med" "$cp_med")" ""

echo "== removing a title of 768 MiB in memory (tmpfs): the quiet remover against reading, hashing and deleting the same files ($RUNS rounds)"
sample_titles "$S"
head -c $((768 << 20)) /dev/urandom >"$S/Pimlo/Pimlo.exe"
out=$(bench removal "$RUNS" 'S:\SETUP.EXE')
sample_titles "$S"
s=$(value removal_ms <<<"$out"); f=$(value hashdelete_ms <<<"$out"); r=$(value removal_ratio <<<"$out")
sf=$(value removal_fast_ms <<<"$out"); ff=$(value hashdelete_fast_ms <<<"$out")
echo "  median: the removal $s ms; reading, hashing and deleting $f ms; the rounds' ratios $r (target <= 1.20)"
echo "  fastest third: the removal $sf ms; the floor $ff ms, ratio $(ratio "$sf" "$ff")"
judge "Removing a 768 MiB title against reading, hashing and deleting its files (median of the rounds' ratios)" "$r" 1.20 " times that floor"
row "removing a 768 MiB title quietly (process start to exit), median of $RUNS rounds' ratios" "$s ms" \
  "$f ms (the same files read whole, hashed as the remover hashes and deleted, in the same round)" "$r" "–" "<= 1.20"
row "the same, fastest third of each side (shown)" "$sf ms" "$ff ms" "$(ratio "$sf" "$ff")" "$(ratio "$s" "$f")" ""
program_files 'C:\Program Files'

echo "== the same copy on the disk, each after a sync, against CopyFileA followed by FlushFileBuffers of each copy ($RUNS_COPY rounds)"
copy_series F "$F" C "$WINEPREFIX/drive_c" 1
r=$pair_med
echo "  judged: the median of the rounds' ratios to CopyFileA with the flush, $r (target <= 1.10); fastest thirds $(ratio "$copy_fast" "$cf_fast")"
judge "Copying on the disk against CopyFileA and FlushFileBuffers (median of the rounds' ratios)" "$r" 1.10 " times that floor"
row "the same copy on the disk, each after a \`sync\`, median of $RUNS_COPY rounds' ratios" "$copy_med ms" \
  "$cf_med ms (\`CopyFileA\` and the SHA-256 of as many bytes, then \`FlushFileBuffers\` of each copy, in the same round)" "$r" "–" "<= 1.10"
row "the same, fastest third of each side (shown)" "$copy_fast ms" "$cf_fast ms" "$(ratio "$copy_fast" "$cf_fast")" \
  "$(ratio "$copy_med" "$cf_med")" ""
row "the disk copy against \`cp\`, which leaves the writing to the system (shown)" "$copy_fast ms" "$cp_fast ms" \
  "$(ratio "$copy_fast" "$cp_fast")" "$(ratio "$copy_med" "$cp_med")" ""
remove_mem

echo "== from a medium at a CD's speed (7.8 MB/s): OK pressed to launch panel shown, 80 MiB of titles ($RUNS_CD runs)"
cd_files="$BUILD_DIR/bench-cd-files"
cd_view="$BUILD_DIR/bench-cd"
# start_cd_view: the medium's view mounted at $cd_view, or a reason in $why and a failure.
why=""
start_cd_view() {
  if [ "$(id -u)" -ne 0 ]; then
    why="the medium's view is mounted through FUSE, which needs root; run bench/run.sh as root"
    return 1
  fi
  if ! /usr/bin/python3 -c 'import fusepy' 2>/dev/null; then
    why="Debian's python3-fusepy, which serves the medium's view, is not installed"
    return 1
  fi
  remove_build_dir "$cd_files"
  cp -r "$BUILD_DIR/medium" "$cd_files"
  # 80 MiB in all: one title of 40 MiB and two of 20.
  head -c $((40 << 20)) /dev/urandom >"$cd_files/Pimlo/Pimlo.exe"
  head -c $((20 << 20)) /dev/urandom >"$cd_files/Zig2/Zig2.exe"
  head -c $((20 << 20)) /dev/urandom >"$cd_files/Nessa/Nessa.exe"
  mkdir -p "$cd_view"
  /usr/bin/python3 tools/medium-view.py "$cd_files" "$cd_view" --rate 7800000 \
    >"$BUILD_DIR/bench-cd.log" 2>&1 </dev/null &
  cd_pid=$!
  local i
  for i in $(seq 100); do
    mountpoint -q "$cd_view" && break
    sleep 0.1
  done
  if ! mountpoint -q "$cd_view"; then
    why="the medium's view did not come up within 10 s: $(tr '\n' ' ' <"$BUILD_DIR/bench-cd.log")"
    return 1
  fi
  ln -sfn "$cd_view" "$WINEPREFIX/dosdevices/m:"
}
if start_cd_view; then
  runs=(); reads=()
  copied=(); for t in "${titles[@]}"; do copied+=("$cd_view/$t/$t.exe" "$cd_view/$t/$t.ico"); done
  bytes=$(cat "${copied[@]/#$cd_view/$cd_files}" | wc -c)
  for _ in $(seq "$RUNS_CD"); do
    run=$(bench install 1 'M:\SETUP.EXE' | value ok_to_panel_ms)
    # The same files read whole through the same view: what the medium alone needs.
    t0=$(date +%s%N)
    cat "${copied[@]}" >/dev/null
    t1=$(date +%s%N)
    runs+=("$run"); reads+=("$(ms $((t1 - t0)))")
  done
  echo "  $bytes bytes copied"
  r=$(ratio "$(least "${runs[@]}")" "$(least "${reads[@]}")")
  echo "  least:  OK to panel $(least "${runs[@]}") ms, the medium alone $(least "${reads[@]}") ms, ratio $r (target <= 1.03)"
  echo "  median: OK to panel $(med "${runs[@]}") ms, the medium alone $(med "${reads[@]}") ms, ratio $(ratio "$(med "${runs[@]}")" "$(med "${reads[@]}")")"
  judge "The run from a CD-speed medium (least)" "$r" 1.03 " times the medium's own time"
  row "OK to panel from a medium at a CD's speed (7.8 MB/s, 80 MiB of titles), least of $RUNS_CD" \
    "$(least "${runs[@]}") ms" "$(least "${reads[@]}") ms (the same bytes read from that medium alone)" \
    "$r" "$(ratio "$(med "${runs[@]}")" "$(med "${reads[@]}")")" "<= 1.03"
else
  echo "  skipped: $why"
  skipped+=("The run from a CD-speed medium was not measured: $why.")
  row "OK to panel from a medium at a CD's speed" "skipped: $why" "" "" "" "<= 1.03"
fi
stop_cd_view
[ ! -e "$cd_files" ] || remove_build_dir "$cd_files"

echo "== size of SETUP.EXE (stripped, static)"
size=$(stat -c %s "$BUILD_DIR/SETUP.EXE")
echo "  $size bytes = $((size / 1024)) KiB (target <= 240 KiB = 245760 bytes); by input, from the linker map:"
/usr/bin/python3 bench/map_sizes.py "$BUILD_DIR/SETUP.map"
judge "The size of SETUP.EXE" "$size" 245760 " bytes"
row "SETUP.EXE, stripped and static" "$size bytes ($((size / 1024)) KiB)" "" "" "" "<= 240 KiB (245760 bytes)"

echo "== for bench/RESULTS.md (commit $(git rev-parse --short HEAD), $(date -u +%Y-%m-%d), $(nproc) CPUs, run by $(id -un))"
echo
echo "| measure | setup | floor | ratio (judged) | median ratio | target |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "== targets"
if [ ${#misses[@]} -eq 0 ]; then
  echo "  Every figure judged meets its target."
else
  printf '  %s\n' "${misses[@]}"
fi
[ ${#skipped[@]} -eq 0 ] || printf '  %s\n' "${skipped[@]}"
[ ${#misses[@]} -eq 0 ] || exit 1
