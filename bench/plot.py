#!/usr/bin/python3
"""plot.py -- the two plots of bench/README.md from the benchmarks' JSON.

  bench/plot.py FRAMES.json SIM.json SHOTS.json OUT_FOLDER

FRAMES.json: bench/frame_intervals.sh (the real game's presented frames
under Xvfb); SIM.json and SHOTS.json: sim_bench and shots_bench with
--benchmark_out_format=json. Writes frame_intervals.png and sim_frame_time.png.
"""
import json
import os
import re
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

TO_MICROSECONDS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def plot_frames(path, out):
    with open(path) as f:
        data = json.load(f)
    intervals = data["frame_intervals_ms"]
    busy = data.get("main_thread_busy_ms", [])
    median = statistics.median(intervals)
    p99 = percentile(intervals, 0.99)
    fig, (series, spread) = plt.subplots(1, 2, figsize=(11, 4), width_ratios=[3, 1])
    times, at = [], 0.0
    for interval in intervals:
        at += interval / 1000
        times.append(at)
    series.plot(times, intervals, linewidth=0.6, color="tab:blue", label="interval")
    if busy:
        series.plot(times[:len(busy)], busy, linewidth=0.6, color="tab:orange",
                    label="game thread busy (update, draw calls, swap)")
    series.axhline(1000 / 60, color="tab:green", linestyle="--", linewidth=1, label="1/60 s")
    series.set_xlabel("time since the first game frame (s)")
    series.set_ylabel("interval between presented frames (ms)")
    series.set_title(f"Tumblex under Xvfb, played: {len(intervals)} frames, "
                     f"median {median:.2f} ms, 99th percentile {p99:.2f} ms", fontsize=10)
    series.legend(loc="upper right", fontsize=8)
    top = max(40.0, p99 * 1.5)
    series.set_ylim(0, top)
    spread.hist([min(i, top) for i in intervals], bins=80, range=(0, top),
                orientation="horizontal", color="tab:blue")
    spread.axhline(1000 / 60, color="tab:green", linestyle="--", linewidth=1)
    spread.set_ylim(0, top)
    spread.set_xscale("log")
    spread.set_xlabel("frames")
    fig.tight_layout()
    fig.savefig(os.path.join(out, "frame_intervals.png"), dpi=110)


def runs_of(path, name):
    """(argument, time in microseconds) of each run of benchmark `name`/N."""
    with open(path) as f:
        data = json.load(f)
    points = []
    for bench in data["benchmarks"]:
        if bench.get("run_type", "iteration") != "iteration":
            continue
        m = re.fullmatch(re.escape(name) + r"/(\d+)", bench["name"])
        if m:
            points.append((int(m.group(1)),
                           bench["real_time"] * TO_MICROSECONDS[bench["time_unit"]]))
    return sorted(points)


def single_run(path, name):
    with open(path) as f:
        for bench in json.load(f)["benchmarks"]:
            if bench["name"] == name:
                return bench["real_time"] * TO_MICROSECONDS[bench["time_unit"]]
    return None


def plot_simulation(sim_path, shots_path, out):
    fig, ax = plt.subplots(figsize=(8, 5))
    curves = [
        (sim_path, "HeavyLoad", "whole frame: UpdateState + UpdateObjects\n"
         "(20 rows, 2,000 particles, rebound mode 3)", "tab:blue", "o"),
        (shots_path, "BM_ShotUpdateAllGrid", "Shot::UpdateAll alone, through the grid",
         "tab:orange", "s"),
        (shots_path, "BM_ShotUpdateAllEveryBlock", "Shot::UpdateAll alone, every block walked",
         "tab:red", "^"),
    ]
    for path, name, label, colour, marker in curves:
        points = [(n, t) for n, t in runs_of(path, name) if n > 0]
        if points:
            ax.plot([n for n, _ in points], [t for _, t in points], marker=marker, color=colour,
                    label=label)
    fresh = single_run(sim_path, "FreshLevel")
    if fresh is not None:
        ax.axhline(fresh, color="tab:gray", linestyle=":", label=f"fresh level of 5 rows: "
                   f"{fresh:.1f} µs")
    ax.axhline(1000, color="tab:green", linestyle="--", label="target: 1 ms a frame")
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("live shots")
    ax.set_ylabel("time per frame (µs)")
    ax.set_title("Simulation time per frame against live shots (headless, fixed seed)",
                 fontsize=10)
    ax.grid(True, which="both", linewidth=0.3)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "sim_frame_time.png"), dpi=110)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    plot_frames(sys.argv[1], sys.argv[4])
    plot_simulation(sys.argv[2], sys.argv[3], sys.argv[4])
