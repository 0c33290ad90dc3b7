#!/usr/bin/env bash
# before_after.sh BEFORE AFTER OUT [ROUNDS] [FRAMES]: two builds' drawing and
# real game side by side on a shared machine. BEFORE and AFTER are bench
# folders (build/bench/bench of each tree). In each of ROUNDS (3) rounds,
# each build's draw_bench (3 repetitions, the cases in random order) and its
# game_probe played for FRAMES (900) frames; the build that goes first
# alternates from round to round. JSON and the load before each run to OUT;
# bench/before_after.py OUT prints the tables.
set -uo pipefail
here=$(dirname "$(realpath "$0")")
declare -A folder=([before]=$(realpath "$1") [after]=$(realpath "$2"))
out=$(realpath -m "$3")
rounds=${4:-3}
frames=${5:-900}
mkdir -p "$out"
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp")
{ nproc; grep -m1 "model name" /proc/cpuinfo; } >"$out/machine.txt"
for round in $(seq "$rounds"); do
  order=(before after)
  ((round % 2 == 0)) && order=(after before)
  for build in "${order[@]}"; do
    bin=${folder[$build]}
    echo "round $round $build draw_bench: $(uptime)" | tee -a "$out/machine.txt"
    "${xvfb[@]}" "$bin/draw_bench" --benchmark_repetitions=3 \
      --benchmark_enable_random_interleaving=true \
      --benchmark_out="$out/draw_${build}_$round.json" --benchmark_out_format=json >/dev/null
    echo "round $round $build game: $(uptime)" | tee -a "$out/machine.txt"
    "${xvfb[@]}" "$here/frame_intervals.sh" "$bin/game_probe" "$out/game_${build}_$round.json" \
      "$frames"
  done
done
uptime >>"$out/machine.txt"
