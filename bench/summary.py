#!/usr/bin/python3
"""summary.py RESULTS -- the figures of bench/README.md, as Markdown tables,
from the JSON that bench/run_all.sh leaves in RESULTS (bench/results)."""
import json
import os
import statistics
import sys

from before_after import PEER_NAMES, SCENES, PEERS, case_key

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load(folder, name):
    path = os.path.join(folder, name + ".json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def runs(data):
    return [b for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"]


def shown_runs(data):
    """The medians of repeated runs where there are repetitions, else every run."""
    medians = [b for b in data["benchmarks"] if b.get("aggregate_name") == "median"]
    return medians or runs(data)


def show_time(bench):
    unit = bench["time_unit"]
    return f'{bench["real_time"]:.4g} {unit} (CPU {bench["cpu_time"]:.4g} {unit})'


def counters(bench, skip=("iterations", "real_time", "cpu_time", "time_unit", "name",
                          "family_index", "per_family_instance_index", "run_name", "run_type",
                          "repetitions", "repetition_index", "threads", "aggregate_name",
                          "label", "error_occurred", "error_message")):
    shown = []
    for k, v in bench.items():
        if k in skip:
            continue
        if k.startswith("ns_per") and v < 1e-3:  # a rate inverted: seconds each
            v *= 1e9
        shown.append(f"{k}={v:.4g}" if isinstance(v, float) else f"{k}={v}")
    return ", ".join(shown)


def benchmark_table(folder, name):
    data = load(folder, name)
    if data is None:
        return
    print(f"\n### {name}\n")
    print("| case | time per iteration | counters |")
    print("| --- | --- | --- |")
    for bench in shown_runs(data):
        if bench.get("error_occurred"):
            print(f'| {bench["name"]} | skipped: {bench.get("error_message", "")} | |')
            continue
        print(f'| {bench["name"]} | {show_time(bench)} | {counters(bench)} |')


def ratios(folder):
    data = load(folder, "draw_bench")
    if data is None:
        return
    times = {}
    for b in runs(data):
        if not b.get("error_occurred"):
            wall, cpu = times.setdefault(case_key(b["name"]), ([], []))
            wall.append(b["real_time"] * TO_MS[b["time_unit"]])
            cpu.append(b["cpu_time"] * TO_MS[b["time_unit"]])
    print("\n### draw_bench: ours against the peers (medians a frame, below 1: ours is faster)\n")
    print("| scene | peer | ours / peer, wall | ours / peer, process CPU |")
    print("| --- | --- | --- | --- |")
    for scene, label in SCENES:
        ours = times.get(("Platform", scene))
        for family, extra in PEERS:
            peer = times.get((family, scene + extra))
            if ours is None or peer is None:
                continue
            cells = [statistics.median(ours[i]) / statistics.median(peer[i]) for i in (0, 1)]
            print(f"| {label} | {PEER_NAMES[family + extra]} | {cells[0]:.2f} | {cells[1]:.2f} |")


# The start-up steps side by side, in the order they happen; the marks of a
# group are added up.
STARTUP_STEPS = [
    ("process start to main", ["process start to main"]),
    ("SDL video init", ["SDL video init"]),
    ("pads and audio (SDL pad init, audio init, device open)",
     ["SDL pad init", "SDL audio init", "audio device open", "SDL text input off"]),
    ("sound file read and decode (x4)", ["sound file read", "sound decode"]),
    ("window create", ["window create"]),
    ("GL context create", ["GL context create"]),
    ("texture storage (the atlas's four levels)", ["texture storage"]),
    ("shader compile and link", ["shader compile and link"]),
    ("texture upload (x20: the font, the white texel, each picture's levels at its first draw)",
     ["texture upload"]),
    ("GL make current, window show", ["GL make current", "renderer init, window show"]),
    ("drawing before each swap up to the first game frame", ["drawing"]),
    ("swaps before the first game frame (the floor's one swap)", ["swap", "first frame"]),
    ("picture decode (x4)", ["picture decode"]),
    ("draw calls (where a probe marks them)", ["draw call"]),
    ("the first game frame: the rest of its drawing, its swap",
     ["first game frame's drawing", "first game frame"]),
]


def startup(folder, name):
    data = load(folder, name)
    if data is None:
        return
    programs = data["programs"]
    print(f'\n### {name}: start-up to the first frame, {data["rounds"]} interleaved rounds, '
          f'load average {data["load_average_before"]} before, {data["load_average_after"]} '
          'after\n')
    print("| program | median ms (min, max) | minus the floor, median of the rounds | "
          "main thread busy ms | peak resident MiB |")
    print("| --- | --- | --- | --- | --- |")
    for label, e in programs.items():
        over = e.get("minus_floor_ms_median")
        rss = e["peak_rss_kib_median"]
        print(f'| {label} | {e["total_ms_median"]} ({e["total_ms_min"]}, {e["total_ms_max"]}) | '
              f'{"-" if over is None else over} | {e["total_cpu_ms_median"]} | '
              f'{f"{rss / 1024:.1f}" if rss else "-"} |')
    print("\n| step (sums of the steps' medians, ms) |" +
          "".join(f" {label} wall | {label} busy | {label} slept |" for label in programs))
    print("| --- |" + " --- |" * (3 * len(programs)))
    for step, marks in STARTUP_STEPS:
        row = f"| {step} |"
        for e in programs.values():
            medians = [e["steps_median"][m] for m in marks if m in e["steps_median"]]
            if not medians:
                row += " | | |"
                continue
            row += "".join(f" {sum(m[key] for m in medians):.1f} |"
                           for key in ("ms", "cpu_ms", "slept_ms"))
        print(row)


def frames(folder):
    data = load(folder, "frames")
    if data is None:
        return
    intervals = sorted(data["frame_intervals_ms"])
    n = len(intervals)
    late = sum(1 for i in intervals if i > 1000 / 60 * 1.5)
    print(f"\n### frame intervals: {n} frames, median {statistics.median(intervals):.2f} ms, "
          f"mean {statistics.mean(intervals):.2f} ms, 5th percentile {intervals[n // 20]:.2f}, "
          f"95th {intervals[n * 19 // 20]:.2f}, 99th {intervals[n * 99 // 100]:.2f}, "
          f"longest {intervals[-1]:.1f} ms; {late} ({100 * late / n:.1f} %) over 25 ms\n")


def memory(folder):
    data = load(folder, "memory")
    if data is None:
        return
    print(f'\n### memory: peak resident {data["peak_rss_mib"]} MiB, the game\'s own '
          f'{data["game_own_mib"]} MiB ({data["heaptrack"]})\n')
    print("| resident at the peak, by mapping | MiB |")
    print("| --- | --- |")
    for kind, mib in data["peak_rss_split_mib"].items():
        print(f"| {kind} | {mib} |")
    print("\n| heap at its peak, by owner | MiB |")
    print("| --- | --- |")
    for owner, mib in data["heap_at_peak_mib"].items():
        print(f"| {owner} | {mib} |")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    with open(os.path.join(folder, "machine.txt")) as f:
        print("machine:", " / ".join(line.strip() for line in f))
    for name in ("sim_bench", "shots_bench", "collide_bench", "mixer_bench", "draw_bench",
                 "screenshot_bench", "soak_bench"):
        benchmark_table(folder, name)
    ratios(folder)
    startup(folder, "startup")
    frames(folder)
    memory(folder)
