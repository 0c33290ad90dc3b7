#!/usr/bin/env bash
# play_driver.sh SECONDS [NAME]: plays the game window (found by its title)
# with xdotool for that long: shots rebounding from every edge (F4 twice:
# rebound mode 3, where they pile up), fire held, the pointer sweeping
# across the screen, F8 for a new row every two seconds and a click every
# few seconds (the next level or a new game). Needs DISPLAY. Sourced by the
# probes.
set -uo pipefail

play_for() {
  local seconds=$1 window= left top
  for _ in $(seq 400); do
    window=$(xdotool search --name "^Tumblex! - Press F11 for full-screen/windowed$" 2>/dev/null |
      head -n 1)
    [[ -n "$window" ]] && break
    sleep 0.05
  done
  [[ -n "$window" ]] || { echo "play_driver: no game window" >&2; return 1; }
  read -r left top < <(xwininfo -id "$window" |
    awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
  xdotool windowfocus "$window" 2>/dev/null
  xdotool key F4 key F4
  xdotool mousemove $((left + 512)) $((top + 700)) mousedown 1
  local end=$(($(date +%s) + seconds)) step=0
  while (($(date +%s) < end)); do
    # Along the bottom half, where the rocket flies; fire stays held.
    local x=$((left + 100 + (step * 37) % 824)) y=$((top + 450 + (step * 23) % 300))
    xdotool mousemove "$x" "$y"
    ((step % 20 == 0)) && xdotool key F8
    if ((step % 60 == 30)); then
      xdotool mouseup 1
      sleep 0.1
      xdotool mousedown 1
    fi
    sleep 0.1
    step=$((step + 1))
  done
  xdotool mouseup 1
  xdotool windowfocus "$window" 2>/dev/null
  xdotool key Escape
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  play_for "${1:-60}"
fi
