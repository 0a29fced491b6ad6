#!/usr/bin/env bash
# Benchmarks of the setup, each against its floor measured side by side in the same run:
# start-up against a one-dialog program, copying against bare CopyFileA calls (and cp beside
# them), peak memory against the one-dialog program, the run from a medium at a CD's speed
# against the time that medium needs to deliver the same bytes, and the size of SETUP.EXE with
# what it is made of. Not part of the tests.
# RUNS (default 9) sets how many runs each timed figure is taken over, RUNS_CD (default 3) those
# from the CD-speed medium. On a shared machine noise only ever adds, so each target is judged on
# a figure that holds still from run to run: the mean of the fastest third of the runs for times,
# the least of the runs for memory and for the CD-speed run, each set against the same figure of
# its floor. The median is printed beside it.
# The last lines say which figures miss their targets, and which were skipped and why.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-9}
RUNS_CD=${RUNS_CD:-3}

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
# Of the numbers given: the median, the mean of the fastest (smallest) third, the least.
med() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
fast() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { n = int((NR + 2) / 3); for (i = 1; i <= n; i++) t += a[i]; printf "%.1f\n", t / n }'; }
least() { printf '%s\n' "$@" | sort -g | head -1; }
# judge WHAT VALUE LIMIT UNIT: keeps a sentence for the end when VALUE is above LIMIT.
misses=()
judge() {
  if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v > l) }'; then
    misses+=("$1 misses its target: it is $2$4; the target is at most $3.")
  fi
}
skipped=()

# The small medium, with the floor program beside the setup.
cp -r "$BUILD_DIR/medium/." "$F/"
cp "$BUILD_DIR/bench/floor_dialog.exe" "$F/"
echo "== start-up: process start to first window shown ($RUNS runs each, interleaved)"
out=$(bench startup "$RUNS" 'F:\SETUP.EXE' 'F:\floor_dialog.exe')
s=$(value startup_setup_fast_ms <<<"$out"); f=$(value startup_floor_fast_ms <<<"$out")
r=$(ratio "$s" "$f")
sm=$(value startup_setup_ms <<<"$out"); fm=$(value startup_floor_ms <<<"$out")
echo "  fastest third: SETUP.EXE $s ms, one-dialog floor $f ms, ratio $r (target <= 1.25)"
echo "  median:        SETUP.EXE $sm ms, one-dialog floor $fm ms, ratio $(ratio "$sm" "$fm")"
judge "Start-up (fastest third)" "$r" 1.25 " times the one-dialog floor"

echo "== peak memory of a whole run ($RUNS runs)"
ps=(); pf=()
for _ in $(seq "$RUNS"); do
  out=$(bench memory 'F:\SETUP.EXE' 'F:\floor_dialog.exe')
  ps+=("$(value peak_setup_bytes <<<"$out")"); pf+=("$(value peak_floor_bytes <<<"$out")")
done
for how in least med; do
  s=$($how "${ps[@]}"); f=$($how "${pf[@]}")
  if [ "$how" = least ]; then
    echo "  least:  SETUP.EXE $((s / 1024)) KiB, one-dialog floor $((f / 1024)) KiB, ratio $(ratio "$s" "$f") (target <= 1.15)"
    judge "Peak memory (least)" "$(ratio "$s" "$f")" 1.15 " times the one-dialog floor"
  else
    echo "  median: SETUP.EXE $((s / 1024)) KiB, one-dialog floor $((f / 1024)) KiB, ratio $(ratio "$s" "$f")"
  fi
done

titles=(Pimlo Zig2 Nessa)
echo "== copying 768 MiB: OK pressed to launch panel shown, all titles ($RUNS runs each)"
small=()
for _ in $(seq "$RUNS"); do sync; small+=("$(bench install 1 'F:\SETUP.EXE' | value ok_to_panel_ms)"); done
for t in "${titles[@]}"; do head -c $((256 << 20)) /dev/urandom >"$F/$t/$t.exe"; done
# The setup, bare CopyFileA of the same three files and cp of them, one after another in each
# round, all on the same file system. Each starts with nothing left to write back from the last.
large=(); copyfile=(); cps=()
sources=(); for t in "${titles[@]}"; do sources+=("F:\\$t\\$t.exe"); done
target="$WINEPREFIX/drive_c/cp-target"
for _ in $(seq "$RUNS"); do
  sync
  large+=("$(bench install 1 'F:\SETUP.EXE' | value ok_to_panel_ms)")
  sync
  copyfile+=("$(bench copyfile 'C:\copyfile-target' "${sources[@]}" | value copyfile_ms)")
  remove_build_dir "$target"; mkdir -p "$target"
  sync
  t0=$(date +%s%N)
  for t in "${titles[@]}"; do cp "$F/$t/$t.exe" "$target/"; done
  t1=$(date +%s%N)
  cps+=("$(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.1f", ns / 1e6 }')")
done
remove_build_dir "$target"
for how in fast med; do
  copy=$(awk -v a="$($how "${large[@]}")" -v b="$($how "${small[@]}")" 'BEGIN { printf "%.1f", a - b }')
  cf=$($how "${copyfile[@]}"); c=$($how "${cps[@]}")
  if [ "$how" = fast ]; then
    echo "  fastest third: three 256 MiB titles $($how "${large[@]}") ms less the small medium $($how "${small[@]}") ms: copying costs $copy ms"
    echo "  fastest third: CopyFileA $cf ms, ratio $(ratio "$copy" "$cf") (target <= 1.35); cp $c ms, ratio $(ratio "$copy" "$c")"
    judge "Copying against CopyFileA (fastest third)" "$(ratio "$copy" "$cf")" 1.35 " times CopyFileA"
  else
    echo "  median:        three 256 MiB titles $($how "${large[@]}") ms less the small medium $($how "${small[@]}") ms: copying costs $copy ms"
    echo "  median:        CopyFileA $cf ms, ratio $(ratio "$copy" "$cf"); cp $c ms, ratio $(ratio "$copy" "$c")"
  fi
done
for t in "${titles[@]}"; do cp "$BUILD_DIR/medium/$t/$t.exe" "$F/$t/"; done

echo "== from a medium at a CD's speed (7.8 MB/s): OK pressed to launch panel shown, 80 MiB of titles ($RUNS_CD runs)"
cd_files="$BUILD_DIR/bench-cd-files"
cd_view="$BUILD_DIR/bench-cd"
cd_pid=""
stop_cd_view() {
  if [ -n "$cd_pid" ]; then
    umount "$cd_view" 2>/dev/null || umount -l "$cd_view" 2>/dev/null || true
    wait "$cd_pid" 2>/dev/null || true
    cd_pid=""
  fi
}
trap 'stop_cd_view; stop_session' EXIT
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
    read_ms=$(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.1f", ns / 1e6 }')
    runs+=("$run"); reads+=("$read_ms")
  done
  echo "  $bytes bytes copied"
  r=$(ratio "$(least "${runs[@]}")" "$(least "${reads[@]}")")
  echo "  least:  OK to panel $(least "${runs[@]}") ms, the medium alone $(least "${reads[@]}") ms, ratio $r (target <= 1.10)"
  echo "  median: OK to panel $(med "${runs[@]}") ms, the medium alone $(med "${reads[@]}") ms, ratio $(ratio "$(med "${runs[@]}")" "$(med "${reads[@]}")")"
  judge "The run from a CD-speed medium (least)" "$r" 1.10 " times the medium's own time"
else
  echo "  skipped: $why"
  skipped+=("The run from a CD-speed medium was not measured: $why.")
fi
stop_cd_view
[ ! -e "$cd_files" ] || remove_build_dir "$cd_files"

echo "== size of SETUP.EXE (stripped, static)"
size=$(stat -c %s "$BUILD_DIR/SETUP.EXE")
echo "  $size bytes = $((size / 1024)) KiB (target <= 224 KiB = 229376 bytes); by input, from the linker map:"
/usr/bin/python3 bench/map_sizes.py "$BUILD_DIR/SETUP.map"
judge "The size of SETUP.EXE" "$size" 229376 " bytes"

echo "== targets"
if [ ${#misses[@]} -eq 0 ]; then
  echo "  Every figure measured meets its target."
else
  printf '  %s\n' "${misses[@]}"
fi
[ ${#skipped[@]} -eq 0 ] || printf '  %s\n' "${skipped[@]}"
