#!/usr/bin/env bash
# The window manager's full-screen and maximise actions (openbox, asked with wmctrl): the game
# letterboxes into whatever size the window manager gives, black bars beside it, and the pointer
# steers the rocket through the same box. On an X server of its own, so the window manager
# touches no other test's windows.
set -uo pipefail
game=$1
for tool in Xvfb openbox wmctrl xdotool xwininfo; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is missing (tools/ensure-packages test installs it)"; exit 1; }
done

server_work=$(mktemp -d)
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$server_work/display" 2>/dev/null &
server=$!
for _ in $(seq 1200); do [[ -s $server_work/display ]] && break; sleep 0.05; done
[[ -s $server_work/display ]] || { echo "FAIL: the X server did not start"; exit 1; }
export DISPLAY=:$(cat "$server_work/display")
openbox >/dev/null 2>&1 &
manager=$!
for _ in $(seq 1200); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
wmctrl -m >/dev/null 2>&1 || { echo "FAIL: openbox did not start"; exit 1; }

source "$(dirname "$0")/lib/game.bash"
trap 'stop_all; kill "$manager" "$server" 2>/dev/null; rm -rf "$server_work"' EXIT

# The window is the size the window manager gave, the picture letterboxed in it: black bars,
# the wall's rows where the box puts them (its text is read only at whole-pixel scales).
letterboxed_in() {
  geometry
  (( win_w == $1 && win_h == $2 && grab_w == win_w && grab_h == win_h && rows > 0 )) &&
    [[ "$bars" == black ]]
}

# Steered through the box: the rocket comes to the virtual point under the pointer.
rocket_follows() {
  local x=$1 y=$2
  wait_for "the rocket at ($x, $y) $3" 30 \
    '[[ "$rocket_x" != - ]] && (( rocket_x - x <= 6 && x - rocket_x <= 6 &&
       rocket_y - y <= 6 && y - rocket_y <= 6 ))' "point $x $y"
}

start_game "$game"
wait_for "play" 30 '[[ "$state" == "State: Playing" ]]'
say "playing in a ${win_w}x${win_h} window"

wmctrl -i -r "$window" -b add,fullscreen
wait_for "the picture letterboxed in the full screen" 30 \
  'letterboxed_in 1920 1080 && [[ "$state" == "State: Playing" ]]'
say "full screen by the window manager: ${grab_w}x${grab_h}, bars $bars"
rocket_follows 200 300 "in full screen"
rocket_follows 450 350 "in full screen"
say "the rocket follows the pointer in full screen"

wmctrl -i -r "$window" -b remove,fullscreen
wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
# The work area less openbox's frame: whatever it is, wider than tall and larger than the window.
wait_for "the picture letterboxed in the maximised window" 30 \
  '(( win_w > 1024 && win_h > 768 )) && letterboxed_in "$win_w" "$win_h"'
say "maximised by the window manager: ${grab_w}x${grab_h}, bars $bars"
rocket_follows 300 320 "in the maximised window"
say "the rocket follows the pointer in the maximised window"

end_with_escape
say "ended with exit code 0"
