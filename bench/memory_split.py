#!/usr/bin/python3
"""memory_split.py -- the memory probe's two halves.

  memory_split.py sample PID OUT.json
      samples /proc/PID/smaps every quarter second until the process ends;
      keeps the resident set over time and its split by mapping at the peak.
  memory_split.py report SMAPS.json PRINT.txt
      joins that with heaptrack's unmerged peak stacks (heaptrack_print -p
      -m 0) into the figures of bench/README.md, as JSON on stdout.
"""
import json
import re
import sys
import time

# Mappings and stack modules of the GL driver: Mesa (llvmpipe and its LLVM),
# GLVND, the DRI helpers and the X shared memory the driver presents through.
DRIVER = re.compile(r"gallium|LLVM|_dri\.so|libGLX|libGL\.so|libGLdispatch|libglapi|libOpenGL|"
                    r"libdrm|xshmfence|libz3|libelf|libsensors|libedit|libffi|libxml2|libicu|"
                    r"libgbm|libEGL|libvulkan|libxcb-(dri|glx|present|sync|shm|xfixes|randr)|"
                    r"SYSV|memfd|/dev/dri|mesa")
# SDL, the X client libraries, sound and bus libraries SDL loads.
SDL_SYSTEM = re.compile(r"SDL|libX|libxcb|libasound|libpulse|libdbus|libsndio|libdecor|"
                        r"libwayland|libxkb|libudev|libsystemd")


def kind_of_mapping(name):
    if name.endswith("/tumblex") or name.endswith("/game_probe"):
        return "game program (code, data)"
    if name.startswith("/SYSV") or name.startswith("/memfd"):
        return "GL driver: images shared with the X server"
    if DRIVER.search(name):
        return "GL driver: code and data"
    if name.startswith("/"):
        return "SDL and system libraries (code, data)" if SDL_SYSTEM.search(name) or ".so" in name \
            else "other files"
    if name == "[stack]":
        return "stacks"
    return "anonymous (heap and mmap'd blocks of all)"


def read_smaps(pid):
    split, name = {}, ""
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                name = fields[5] if len(fields) > 5 else ""
            elif fields[0] == "Rss:":
                kind = kind_of_mapping(name)
                split[kind] = split.get(kind, 0) + int(fields[1])
    return split


def read_status(pid):
    status = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("VmHWM:", "VmRSS:", "RssAnon:", "RssFile:", "RssShmem:")):
                key, value = line.split()[:2]
                status[key.rstrip(":")] = int(value)
    return status


def sample(pid, out_path):
    start = time.monotonic()
    series, peak_split, peak_total, status = [], {}, 0, {}
    while True:
        try:
            split = read_smaps(pid)
            status = read_status(pid)
        except (OSError, ValueError, IndexError):
            break
        total = sum(split.values())
        series.append([round(time.monotonic() - start, 2), total])
        if total > peak_total:
            peak_total, peak_split = total, split
        time.sleep(0.25)
    with open(out_path, "w") as f:
        json.dump({"rss_kib_over_time": series, "peak_rss_kib": peak_total,
                   "peak_split_kib": peak_split, "last_status_kib": status}, f)


# Libraries that only carry an allocation for their caller: the owner is
# the first library outside these on the way out of the stack.
CARRIERS = re.compile(r"libc\.so|libstdc\+\+|libgcc|libm\.so|ld-linux|libpng|libz\.so|libvorbis|"
                      r"libogg|heaptrack")
UNITS = {"B": 1, "K": 1e3, "M": 1e6, "G": 1e9}
GAME = "game (pictures, sounds, objects, C++ runtime)"


def owner_of_stack(modules):
    """Whose allocation a stack is: the innermost library that is no carrier."""
    for module in modules:  # from the allocation call outward
        if CARRIERS.search(module):
            continue
        if DRIVER.search(module):
            return "GL driver"
        if SDL_SYSTEM.search(module):
            return "SDL and X libraries"
        return GAME
    return GAME


def heap_by_owner(print_path):
    """heaptrack_print -p -m 0: each unmerged stack with its part of the peak."""
    heap, size, modules = {}, None, []

    def close():
        if size is not None:
            owner = owner_of_stack(modules)
            heap[owner] = heap.get(owner, 0) + size

    with open(print_path) as f:
        for line in f:
            m = re.match(r"^([\d.]+)([BKMG]) peak memory consumed over", line)
            if m:
                close()
                size, modules = float(m.group(1)) * UNITS[m.group(2)], []
            elif line.strip().startswith("in /") and size is not None:
                modules.append(line.strip()[3:])
            elif line.startswith(("MOST TEMPORARY", "MEMORY LEAKS", "total runtime")):
                close()
                size = None
    close()
    return heap


def report(smaps_path, print_path):
    with open(smaps_path) as f:
        smaps = json.load(f)
    heap = heap_by_owner(print_path)
    peak_line = ""
    with open(print_path) as f:
        for line in f:
            if "peak heap memory consumption" in line:
                peak_line = line.strip()
    game_heap = heap.get(GAME, 0)
    game_code = smaps["peak_split_kib"].get("game program (code, data)", 0) * 1024
    print(json.dumps({
        "peak_rss_mib": round(smaps["peak_rss_kib"] / 1024, 1),
        "vm_hwm_mib": round(smaps["last_status_kib"].get("VmHWM", 0) / 1024, 1),
        "peak_rss_split_mib": {k: round(v / 1024, 1) for k, v in
                               sorted(smaps["peak_split_kib"].items(), key=lambda kv: -kv[1])},
        "heap_at_peak_mib": {k: round(v / 2**20, 2) for k, v in
                             sorted(heap.items(), key=lambda kv: -kv[1])},
        "heaptrack": peak_line,
        "game_own_mib": round((game_heap + game_code) / 2**20, 1),
        "rss_kib_over_time": smaps["rss_kib_over_time"][::4],
    }, indent=1))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "sample":
        sample(int(sys.argv[2]), sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "report":
        report(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
