#!/usr/bin/env bash
# The real program under the X server, driven by real key events: it starts,
# reaches play, takes a screenshot on Space, pauses and resumes on P, and
# ends with exit code 0 after Escape.
set -uo pipefail
game=$1
source "$(dirname "$0")/lib/game.bash"
need_tools identify xdpyinfo
start_game "$game"
[[ "$win_w" == 1024 && "$win_h" == 768 ]] || fail "window is ${win_w}x${win_h}, not 1024x768"
xdotool windowfocus --sync "$window" 2>/dev/null || true

# The screenshot is taken in play, once the level's fade-in has ended.
wait_for "\"State: Playing\"" 60 '[[ "$state" == "State: Playing" ]]'
key space
for _ in $(seq 300); do [[ -s "$work/tumblex.png" ]] && break; sleep 0.1; done
[[ -s "$work/tumblex.png" ]] || fail "Space wrote no screenshot"
size=$(identify -format '%wx%h' "$work/tumblex.png")
desktop=$(xdpyinfo | awk '/dimensions:/ {print $2}')
[[ "$size" == "$desktop" ]] || fail "screenshot is $size, the desktop $desktop"

point 320 300  # the cross clear of the banner
key p
wait_for "the pause on P" 15 '[[ "$state" == "State: Paused" && "$banner" == "P A U S E D"* ]]'
key p
wait_for "play again after a second P" 15 '[[ "$state" == "State: Playing" && "$banner" == - ]]'
end_with_escape
echo "game ran, took a ${size} screenshot, paused, resumed and ended with exit code 0"
