#!/usr/bin/env bash
# startup.sh PROBE OUT.json [RUNS]: start-up to the first game frame of the
# real program (game_probe startup), RUNS (10) times on one X server; OUT
# holds every run's steps and their medians. Needs DISPLAY:
#   xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bench/startup.sh build/bench/bench/game_probe startup.json
set -uo pipefail
probe=$(realpath "$1")
out=$(realpath -m "$2")
runs=${3:-10}
[[ -n "${DISPLAY:-}" ]] || { echo "startup: no X display" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for run in $(seq "$runs"); do
  "$probe" startup "$work/run$run.json" || exit 1
  sleep 0.5
done
/usr/bin/python3 - "$out" "$work"/run*.json <<'PY'
import json, statistics, sys

runs = [json.load(open(path)) for path in sys.argv[2:]]
# Steps in the order of the first run; repeated steps (swaps, decodes) summed.
def grouped(run):
    steps = {}
    for mark in run["marks"]:
        step = steps.setdefault(mark["step"],
                                {"ms": 0.0, "cpu_ms": 0.0, "slept_ms": 0.0, "count": 0})
        step["ms"] += mark["ms"]
        step["cpu_ms"] += mark["cpu_ms"]
        step["slept_ms"] += mark["slept_ms"]
        step["count"] += 1
    return steps
groups = [grouped(run) for run in runs]
order = list(groups[0])
median = {name: {key: round(statistics.median(g.get(name, {key: 0})[key] for g in groups), 2)
                 for key in ("ms", "cpu_ms", "slept_ms", "count")} for name in order}
totals = [run["total_ms"] for run in runs]
cpu_totals = [run["total_cpu_ms"] for run in runs]
summary = {"runs": len(runs), "total_ms_median": round(statistics.median(totals), 1),
           "total_cpu_ms_median": round(statistics.median(cpu_totals), 1),
           "total_ms_min": round(min(totals), 1), "total_ms_max": round(max(totals), 1),
           "steps_median": median, "each_run": runs}
json.dump(summary, open(sys.argv[1], "w"), indent=1)
print("start-up to first game frame: median %.1f ms (min %.1f, max %.1f) over %d runs; "
      "main thread busy %.1f ms" % (summary["total_ms_median"], summary["total_ms_min"],
                                    summary["total_ms_max"], len(runs),
                                    summary["total_cpu_ms_median"]))
print("  %-34s %8s %8s %8s" % ("step (medians)", "wall ms", "busy ms", "slept"))
for name in order:
    m = median[name]
    print("  %-34s %8.1f %8.1f %8.1f  x%d" % (name, m["ms"], m["cpu_ms"], m["slept_ms"],
                                              m["count"]))
PY
