#!/usr/bin/env bash
# memory_probe.sh GAME OUT.json [SECONDS]: the real program's resident memory
# over SECONDS (60) of play under the X server (DISPLAY), twice: plain, with
# /proc/PID/smaps sampled to split the peak by mapping; then under heaptrack,
# to split the heap at its peak between the game's own allocations and those
# made inside the GL driver, SDL and the X libraries.
#   xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bench/memory_probe.sh build/release/tumblex out.json
set -uo pipefail
game=$(realpath "$1")
out=$2
seconds=${3:-60}
here=$(dirname "$(realpath "$0")")
[[ -n "${DISPLAY:-}" ]] || { echo "memory_probe: no X display" >&2; exit 77; }
source "$here/play_driver.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3

# --- 1. plain run, smaps sampled every quarter second
"$game" >"$work/game.txt" 2>&1 &
pid=$!
"$py" "$here/memory_split.py" sample "$pid" "$work/smaps.json" &
sampler=$!
play_for "$seconds"
wait "$pid"
echo "game exit code $?" >&2
wait "$sampler"

# --- 2. under heaptrack: the heap at its peak, by the libraries on each stack
heaptrack -o "$work/heap" "$game" >"$work/heaptrack.txt" 2>&1 &
tracker=$!
sleep 2
play_for "$seconds"
wait "$tracker"
data=$(ls "$work"/heap*.zst "$work"/heap*.gz 2>/dev/null | head -n 1)
heaptrack_print -f "$data" -p -m 0 -n 1000000 -a 0 -T 0 -l 0 >"$work/print.txt" 2>&1
grep -E "peak heap memory consumption|peak RSS" "$work/print.txt" >&2
"$py" "$here/memory_split.py" report "$work/smaps.json" "$work/print.txt" >"$out"
cat "$out"
