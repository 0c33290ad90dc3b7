#!/usr/bin/env bash
# run_script.sh ROUNDS GAME SCRIPT...: how long each start script (./run, or
# a copy of an older one) takes on a tree that is already built, against the
# game started alone, in ROUNDS interleaved rounds. Without a display the
# game ends at once with its one-line error, so each time is the script's own
# work plus the game's start to that error; the game alone gives the latter.
#   bench/run_script.sh 10 build/release/tumblex ./run
set -uo pipefail
(( $# >= 3 )) || { echo "usage: run_script.sh ROUNDS GAME SCRIPT..." >&2; exit 2; }
rounds=$1
shift
programs=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
  for i in "${!programs[@]}"; do
    start=$(date +%s%N)
    env -u DISPLAY -u WAYLAND_DISPLAY "${programs[$i]}" >/dev/null 2>&1
    echo $((($(date +%s%N) - start) / 1000)) >>"$work/$i"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in "${!programs[@]}"; do
  sort -n "$work/$i" | awk -v name="${programs[$i]}" '{ t[NR] = $1 }
    END { printf "%-28s median %8.1f ms  (min %.1f, max %.1f, %d rounds)\n", name,
          (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) / 1000, t[1] / 1000,
          t[NR] / 1000, NR }'
done
