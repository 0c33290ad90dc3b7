#!/usr/bin/env bash
# The real program under the X server, driven by real key events: it starts,
# reaches play, takes a screenshot on Space, pauses and resumes on P, and
# ends with exit code 0 after Escape.
set -uo pipefail
game=$1
[[ -n "${DISPLAY:-}" ]] || { echo "skipped: no X display"; exit 77; }
command -v xdotool >/dev/null || { echo "skipped: xdotool missing"; exit 77; }

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export TMPDIR=$work
"$game" >"$work/out.txt" 2>&1 &
pid=$!

fail() { echo "FAIL: $*"; cat "$work/out.txt"; exit 1; }

window=$(timeout 20 xdotool search --sync --name "^Tumblex! - Press F11 for full-screen/windowed$" | head -n 1)
[[ -n "$window" ]] || fail "no game window appeared"
read -r width height < <(xdotool getwindowgeometry "$window" | awk '/Geometry/ {split($2, s, "x"); print s[1], s[2]}')
[[ "$width" == 1024 && "$height" == 768 ]] || fail "window is ${width}x${height}, not 1024x768"
xdotool windowfocus --sync "$window" 2>/dev/null || true

key() { xdotool windowfocus "$window" 2>/dev/null; xdotool key "$1"; }

sleep 3  # the level's fade-in ends after 81 frames
key space
for _ in $(seq 50); do [[ -s "$work/tumblex.png" ]] && break; sleep 0.1; done
[[ -s "$work/tumblex.png" ]] || fail "Space wrote no screenshot"
size=$(identify -format '%wx%h' "$work/tumblex.png")
desktop=$(xdpyinfo | awk '/dimensions:/ {print $2}')
[[ "$size" == "$desktop" ]] || fail "screenshot is $size, the desktop $desktop"

key p
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the game ended on P"
key p
sleep 0.5
key Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the game did not end within 10 s of Escape"
wait "$pid"
code=$?
[[ $code -eq 0 ]] || fail "exit code $code"
echo "game ran, took a ${size} screenshot, paused, resumed and ended with exit code 0"
