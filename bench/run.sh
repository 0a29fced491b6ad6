#!/usr/bin/env bash
# Benchmarks of the setup, each against its floor measured side by side in the same run:
# start-up against a one-dialog program, copying against cp, peak memory against the
# one-dialog program, and the size of SETUP.EXE with what it is made of. Not part of the tests.
# RUNS (default 9) sets how many runs each median is taken over; timed figures are also given for
# the fastest third of the runs, which noise on a shared machine moves least. The last lines say
# which figures miss their targets.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-9}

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
# judge WHAT VALUE LIMIT UNIT: keeps a sentence for the end when VALUE is above LIMIT.
misses=()
judge() {
  if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v > l) }'; then
    misses+=("$1 misses its target: it is $2$4; the target is at most $3.")
  fi
}

# The small medium, with the floor program beside the setup.
cp -r "$BUILD_DIR/medium/." "$F/"
cp "$BUILD_DIR/bench/floor_dialog.exe" "$F/"
echo "== start-up: process start to first window shown (median of $RUNS, interleaved)"
out=$(bench startup "$RUNS" 'F:\SETUP.EXE' 'F:\floor_dialog.exe')
s=$(value startup_setup_ms <<<"$out"); f=$(value startup_floor_ms <<<"$out")
echo "  SETUP.EXE $s ms, one-dialog floor $f ms, ratio $(ratio "$s" "$f") (target <= 1.25)"
judge "Start-up (median)" "$(ratio "$s" "$f")" 1.25 " times the one-dialog floor"
s=$(value startup_setup_fast_ms <<<"$out"); f=$(value startup_floor_fast_ms <<<"$out")
echo "  fastest third: SETUP.EXE $s ms, one-dialog floor $f ms, ratio $(ratio "$s" "$f") (target <= 1.25)"
judge "Start-up (fastest third)" "$(ratio "$s" "$f")" 1.25 " times the one-dialog floor"

echo "== peak memory of a whole run (median of 3)"
ps=(); pf=()
for _ in 1 2 3; do
  out=$(bench memory 'F:\SETUP.EXE' 'F:\floor_dialog.exe')
  ps+=("$(value peak_setup_bytes <<<"$out")"); pf+=("$(value peak_floor_bytes <<<"$out")")
done
med() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
s=$(med "${ps[@]}"); f=$(med "${pf[@]}")
echo "  SETUP.EXE $((s / 1024)) KiB, one-dialog floor $((f / 1024)) KiB, ratio $(ratio "$s" "$f") (target <= 1.15)"
judge "Peak memory" "$(ratio "$s" "$f")" 1.15 " times the one-dialog floor"

echo "== copying: OK pressed to launch panel shown, all titles (median of $RUNS)"
out=$(bench install "$RUNS" 'F:\SETUP.EXE')
small=$(value ok_to_panel_ms <<<"$out"); small_fast=$(value ok_to_panel_fast_ms <<<"$out")
for t in Pimlo Zig2 Nessa; do
  head -c $((64 << 20)) /dev/urandom >"$F/$t/$t.exe"
done
out=$(bench install "$RUNS" 'F:\SETUP.EXE')
large=$(value ok_to_panel_ms <<<"$out"); large_fast=$(value ok_to_panel_fast_ms <<<"$out")
# cp of the same three files on the same file system, the same number of times.
target="$WINEPREFIX/drive_c/cp-target"
cps=()
for _ in $(seq "$RUNS"); do
  remove_build_dir "$target"; mkdir -p "$target"
  t0=$(date +%s%N)
  for t in Pimlo Zig2 Nessa; do cp "$F/$t/$t.exe" "$target/"; done
  t1=$(date +%s%N)
  cps+=("$(( (t1 - t0) / 1000 ))")
done
remove_build_dir "$target"
fast() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { n = int((NR + 2) / 3); for (i = 1; i <= n; i++) t += a[i]; print t / n }'; }
cp_ms=$(awk -v us="$(med "${cps[@]}")" 'BEGIN { printf "%.1f", us / 1000 }')
cp_fast=$(awk -v us="$(fast "${cps[@]}")" 'BEGIN { printf "%.1f", us / 1000 }')
copy_ms=$(awk -v a="$large" -v b="$small" 'BEGIN { printf "%.1f", a - b }')
copy_fast=$(awk -v a="$large_fast" -v b="$small_fast" 'BEGIN { printf "%.1f", a - b }')
echo "  small medium $small ms, three 64 MiB titles $large ms: copying 192 MiB costs $copy_ms ms"
echo "  cp of the same files $cp_ms ms, ratio $(ratio "$copy_ms" "$cp_ms") (target <= 1.6)"
judge "Copying (median)" "$(ratio "$copy_ms" "$cp_ms")" 1.6 " times cp"
echo "  fastest third: small medium $small_fast ms, three 64 MiB titles $large_fast ms: copying costs $copy_fast ms"
echo "  fastest third: cp $cp_fast ms, ratio $(ratio "$copy_fast" "$cp_fast") (target <= 1.6)"
judge "Copying (fastest third)" "$(ratio "$copy_fast" "$cp_fast")" 1.6 " times cp"

echo "== size of SETUP.EXE (stripped, static)"
size=$(stat -c %s "$BUILD_DIR/SETUP.EXE")
echo "  $size bytes = $((size / 1024)) KiB (target <= 224 KiB = 229376 bytes); by input, from the linker map:"
/usr/bin/python3 bench/map_sizes.py "$BUILD_DIR/SETUP.map"
judge "The size of SETUP.EXE" "$size" 229376 " bytes"

echo "== targets"
if [ ${#misses[@]} -eq 0 ]; then
  echo "  Every figure meets its target."
else
  printf '  %s\n' "${misses[@]}"
fi
