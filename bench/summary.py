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


def startup(folder, name):
    data = load(folder, name)
    if data is None:
        return
    print(f'\n### {name}: start-up to the first game frame: median {data["total_ms_median"]} ms '
          f'(min {data["total_ms_min"]}, max {data["total_ms_max"]}, {data["runs"]} runs); '
          f'main thread busy {data.get("total_cpu_ms_median", "?")} ms\n')
    print("| step (medians; repeated steps summed) | wall ms | main thread busy ms | slept ms | times |")
    print("| --- | --- | --- | --- | --- |")
    for name, m in data["steps_median"].items():
        print(f'| {name} | {m["ms"]:.1f} | {m.get("cpu_ms", 0):.1f} | {m["slept_ms"]:.1f} | '
              f'{m["count"]:g} |')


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
    startup(folder, "startup_without")
    frames(folder)
    memory(folder)
