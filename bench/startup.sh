#!/usr/bin/env bash
# startup.sh OUT.json ROUNDS FLOOR PROGRAM...: start-up to the first frame of
# each program, timed from its exec (each is run as `PATH startup RUN.json`:
# bench/startup_floor, and game_probe, which stops at the game's first frame),
# in ROUNDS interleaved rounds on one X server: every round runs each program
# once, in an order turned by one each round. OUT holds every run's steps,
# each program's medians and, per round, each program's time minus the
# floor's. Programs are named LABEL=PATH. Needs DISPLAY:
#   xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bench/startup.sh startup.json 10 \
#     floor=build/bench/bench/startup_floor ours=build/bench/bench/game_probe
set -uo pipefail
(( $# >= 4 )) || { echo "usage: startup.sh OUT.json ROUNDS FLOOR PROGRAM..." >&2; exit 2; }
out=$(realpath -m "$1")
rounds=$2
shift 2
[[ -n "${DISPLAY:-}" ]] || { echo "startup: no X display" >&2; exit 77; }
labels=() paths=()
for named in "$@"; do
  [[ $named == *=* ]] || { echo "startup: name each program LABEL=PATH ($named)" >&2; exit 2; }
  labels+=("${named%%=*}")
  paths+=("$(realpath "${named#*=}")")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count=${#labels[@]}
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq "$rounds"); do
  for turn in $(seq 0 $((count - 1))); do
    i=$(((turn + round) % count))
    "${paths[$i]}" startup "$work/${labels[$i]}.$round.json" || exit 1
    sleep 0.3
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
/usr/bin/python3 - "$out" "$work" "$rounds" "$load_before" "$load_after" "${labels[@]}" <<'PY'
import json, os, statistics, sys

out, work, rounds, load_before, load_after, *labels = sys.argv[1:]
rounds = int(rounds)
floor = labels[0]

# Steps in the order of the first run; repeated steps (swaps, decodes) summed.
def grouped(run):
    steps = {}
    for mark in run["marks"]:
        step = steps.setdefault(mark["step"],
                                {"ms": 0.0, "cpu_ms": 0.0, "slept_ms": 0.0, "count": 0})
        for key in ("ms", "cpu_ms", "slept_ms"):
            step[key] += mark[key]
        step["count"] += 1
    return steps

def median(values):
    return round(statistics.median(values), 1)

summary = {"rounds": rounds, "load_average_before": load_before,
           "load_average_after": load_after, "floor": floor, "programs": {}}
runs = {label: [json.load(open(os.path.join(work, f"{label}.{r}.json")))
                for r in range(1, rounds + 1)] for label in labels}
for label in labels:
    groups = [grouped(run) for run in runs[label]]
    order = list(groups[0])
    totals = [run["total_ms"] for run in runs[label]]
    entry = {
        "total_ms_median": median(totals), "total_ms_min": round(min(totals), 1),
        "total_ms_max": round(max(totals), 1),
        "total_cpu_ms_median": median(run["total_cpu_ms"] for run in runs[label]),
        "peak_rss_kib_median": statistics.median(run.get("peak_rss_kib", 0) for run in runs[label]),
        "steps_median": {name: {key: round(statistics.median(g.get(name, {key: 0})[key]
                                                             for g in groups), 2)
                                for key in ("ms", "cpu_ms", "slept_ms", "count")}
                         for name in order},
        "each_run": runs[label],
    }
    if label != floor:
        over = [a["total_ms"] - f["total_ms"] for a, f in zip(runs[label], runs[floor])]
        entry["minus_floor_ms_each_round"] = [round(x, 1) for x in over]
        entry["minus_floor_ms_median"] = median(over)
    summary["programs"][label] = entry
json.dump(summary, open(out, "w"), indent=1)

print(f"start-up to the first frame, {rounds} interleaved rounds, "
      f"load average {load_before} before, {load_after} after")
for label in labels:
    e = summary["programs"][label]
    line = (f"  {label:>8}: median {e['total_ms_median']:.1f} ms (min {e['total_ms_min']:.1f}, "
            f"max {e['total_ms_max']:.1f}), main thread busy {e['total_cpu_ms_median']:.1f} ms")
    if e["peak_rss_kib_median"]:
        line += f", peak resident {e['peak_rss_kib_median'] / 1024:.1f} MiB"
    if label != floor:
        line += f"; minus the floor, median of the rounds: {e['minus_floor_ms_median']:.1f} ms"
    print(line)
for label in labels:
    e = summary["programs"][label]
    print(f"\n  {label}: step (medians)                 wall ms  busy ms    slept")
    for name, m in e["steps_median"].items():
        print("  %-38s %8.1f %8.1f %8.1f  x%d" % (name, m["ms"], m["cpu_ms"], m["slept_ms"],
                                                  m["count"]))
PY
