#!/usr/bin/env bash
# frame_intervals.sh PROBE OUT.json [FRAMES]: the intervals between the real
# program's presented frames (game_probe frames) while it is played with
# xdotool (play_driver.sh). Needs DISPLAY:
#   xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bench/frame_intervals.sh build/bench/bench/game_probe frames.json
set -uo pipefail
probe=$(realpath "$1")
out=$(realpath -m "$2")
frames=${3:-1800}
here=$(dirname "$(realpath "$0")")
[[ -n "${DISPLAY:-}" ]] || { echo "frame_intervals: no X display" >&2; exit 77; }
source "$here/play_driver.sh"
"$probe" frames "$frames" "$out" &
pid=$!
# Played until the probe has its frames and ends the program itself.
play_for $((frames / 30 + 30)) >/dev/null 2>&1 &
player=$!
wait "$pid"
status=$?
kill "$player" 2>/dev/null
wait "$player" 2>/dev/null
xdotool mouseup 1 2>/dev/null
exit "$status"
