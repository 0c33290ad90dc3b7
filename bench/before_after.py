#!/usr/bin/python3
"""before_after.py OUT -- the tables of bench/README.md's before-and-after
figures from what bench/before_after.sh left in OUT: drawing as ours / peer
(wall time and the process's CPU time a frame, medians of every repetition
of every round), and the real game's processor time a frame."""
import glob
import json
import os
import statistics
import sys

BUILDS = ("before", "after")
PEERS = (("SdlRenderer", ""), ("Sfml", "/vertex_array:0"), ("Sfml", "/vertex_array:1"))
PEER_NAMES = {"SdlRenderer": "SDL_Renderer", "Sfml/vertex_array:0": "SFML sprites",
              "Sfml/vertex_array:1": "SFML vertex array"}
SCENES = (("interleaved:0/tiny:0", "sorted, game-sized"),
          ("interleaved:1/tiny:0", "interleaved, game-sized"),
          ("interleaved:0/tiny:1", "sorted, tiny"),
          ("interleaved:1/tiny:1", "interleaved, tiny"))


def case_key(name):
    """BM_Sfml/interleaved:0/tiny:0/vertex_array:1/iterations:100/... -> family and args."""
    parts = name.split("/")
    family = parts[0][3:]
    args = [p for p in parts[1:] if p.split(":")[0] in ("interleaved", "tiny", "vertex_array")]
    return family, "/".join(args)


def draw_times(out, build):
    """{(family, args): ([wall ms], [process cpu ms], [main thread cpu ms])} over every run."""
    times = {}
    for path in sorted(glob.glob(os.path.join(out, f"draw_{build}_*.json"))):
        for b in json.load(open(path))["benchmarks"]:
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            wall, cpu, thread = times.setdefault(case_key(b["name"]), ([], [], []))
            wall.append(b["real_time"])
            cpu.append(b["cpu_time"])
            thread.append(b.get("main_thread_cpu_ms", 0.0))
    return times


def median_of(times, family, args, which):
    values = times.get((family, args))
    return statistics.median(values[which]) if values else None


def draw_tables(out):
    times = {build: draw_times(out, build) for build in BUILDS}
    samples = {build: len(next(iter(t.values()))[0]) if t else 0 for build, t in times.items()}
    print(f"\n### Drawing: ours / peer (below 1: ours is faster); medians of "
          f"{samples['before']} and {samples['after']} runs\n")
    print("| scene | peer | wall before | wall after | process CPU before | process CPU after |")
    print("| --- | --- | --- | --- | --- | --- |")
    for scene, label in SCENES:
        for family, extra in PEERS:
            cells = []
            for which in (0, 1):
                for build in BUILDS:
                    ours = median_of(times[build], "Platform", scene, which)
                    peer = median_of(times[build], family, scene + extra, which)
                    cells.append(f"{ours / peer:.2f}" if ours and peer else "-")
            name = PEER_NAMES[family + extra]
            print(f"| {label} | {name} | {cells[0]} | {cells[1]} | {cells[2]} | {cells[3]} |")
    print("\n| case | build | wall ms | process CPU ms | drawing thread CPU ms |")
    print("| --- | --- | --- | --- | --- |")
    for scene, label in SCENES:
        for family, extra in (("Platform", ""),) + PEERS:
            for build in BUILDS:
                wall, cpu, thread = (median_of(times[build], family, scene + extra, w)
                                     for w in (0, 1, 2))
                if wall is None:
                    continue
                name = "ours" if family == "Platform" else PEER_NAMES[family + extra]
                print(f"| {label}, {name} | {build} | {wall:.2f} | {cpu:.2f} | {thread:.2f} |")


def game_tables(out):
    print("\n### The real game played (game_probe frames), every frame of every round\n")
    print("| build | frames | process CPU a frame: median | mean | main thread CPU: median "
          "| interval median | intervals outside 15.7-17.7 ms |")
    print("| --- | --- | --- | --- | --- | --- | --- |")
    for build in BUILDS:
        cpu, thread, intervals = [], [], []
        for path in sorted(glob.glob(os.path.join(out, f"game_{build}_*.json"))):
            data = json.load(open(path))
            cpu += data.get("process_busy_ms", [])
            thread += data["main_thread_busy_ms"]
            intervals += data["frame_intervals_ms"]
        if not intervals:
            continue
        outside = sum(1 for i in intervals if not 15.7 <= i <= 17.7)
        print(f"| {build} | {len(intervals)} | {statistics.median(cpu):.2f} ms | "
              f"{statistics.mean(cpu):.2f} ms | {statistics.median(thread):.2f} ms | "
              f"{statistics.median(intervals):.2f} ms | {100 * outside / len(intervals):.1f} % |")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out_folder = sys.argv[1]
    with open(os.path.join(out_folder, "machine.txt")) as f:
        print("".join(f.readlines()))
    draw_tables(out_folder)
    game_tables(out_folder)
