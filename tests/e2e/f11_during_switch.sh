#!/usr/bin/env bash
# F11 pressed again as soon as the full-screen window shows, while the
# switch is still being set up, counts: the game switches straight back
# to the 1024 by 768 window and ends with exit code 0 after Escape.
set -uo pipefail
game=$1
source "$(dirname "$0")/lib/game.bash"
desktop_w=$(xdpyinfo | awk '/dimensions:/ {split($2, size, "x"); print size[1]}')
[[ -n "$desktop_w" ]] || fail "no desktop size from xdpyinfo"

start_game "$game"
wait_for "\"State: Playing\"" 60 '[[ "$state" == "State: Playing" ]]'
key F11
# Shown at the desktop's width: the backend is still setting the switch up.
shown_full_screen() {
  xwininfo -id "$window" 2>/dev/null |
    awk -v w="$desktop_w" '/^ *Width:/ {wide = $NF == w} /IsViewable/ {shown = 1}
                           END {exit !(wide && shown)}'
}
until_time=$(($(date +%s) + patience * 30))
while (( $(date +%s) < until_time )); do
  alive
  shown_full_screen && break
done
shown_full_screen || fail "the window never showed ${desktop_w} wide"
# The focus taken and the key pressed in one go, so the press comes while
# the backend still waits for the focus or times its swaps.
xdotool windowfocus --sync "$window" key F11
say "F11 again as the full-screen window showed"
wait_for "the 1024 by 768 window back" 30 'geometry; [[ "$win_w" == 1024 && "$win_h" == 768 ]]'
end_with_escape
echo "the second F11, pressed during the switch, brought the window back; exit code 0"
