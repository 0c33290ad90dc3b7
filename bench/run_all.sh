#!/usr/bin/env bash
# run_all.sh [OUT]: every benchmark and probe of bench/README.md, one after
# the other, with their JSON in OUT (bench/results), then the two plots
# beside the README. Build first:
#   cmake --preset bench && cmake --build --preset bench -j4
#   cmake --preset release && cmake --build --preset release -j4
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/bench/results}")
bin=$root/build/bench/bench
mkdir -p "$out"
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp")
json() { echo "--benchmark_out=$out/$1.json" --benchmark_out_format=json; }

{ nproc; grep -m1 "model name" /proc/cpuinfo; uptime; } >"$out/machine.txt"
for bench in sim_bench shots_bench collide_bench mixer_bench screenshot_bench flip_bench; do
  [[ -x $bin/$bench ]] || continue
  echo "== $bench"
  "${xvfb[@]}" "$bin/$bench" $(json "$bench")
done
echo "== draw_bench"
# Three rounds of every case, in random order: the machine may be shared.
"${xvfb[@]}" "$bin/draw_bench" --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
  $(json draw_bench)
echo "== start-up, against the floor"
"${xvfb[@]}" "$root/bench/startup.sh" "$out/startup.json" 25 floor="$bin/startup_floor" \
  after="$bin/game_probe"
echo "== frame intervals"
"${xvfb[@]}" "$root/bench/frame_intervals.sh" "$bin/game_probe" "$out/frames.json" 1800
echo "== memory"
"${xvfb[@]}" "$root/bench/memory_probe.sh" "$root/build/release/tumblex" "$out/memory.json" 60 |
  head -n 30
echo "== soak"
"$bin/soak_bench" $(json soak_bench)
uptime >>"$out/machine.txt"
/usr/bin/python3 "$root/bench/plot.py" "$out/frames.json" "$out/sim_bench.json" \
  "$out/shots_bench.json" "$root/bench"
