#!/usr/bin/env bash
# showcase.sh -- without a display the showcase ends with one line and exit
# code 1; with one it opens its window, draws something that is not black,
# and leaves with exit code 0 on a real Escape key press.
# Arguments: the path of tumblex (unused here), the path of tumblex_showcase.
set -uo pipefail

showcase="${2:?usage: showcase.sh TUMBLEX SHOWCASE}"
here="$(cd "$(dirname "$0")" && pwd)"

# The graphics libraries keep some memory to the end; ours is checked.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../lsan.supp:print_suppressions=0}"

# The script's files, in a folder of its own.
work="$(mktemp -d)"
pid=""
cleanup() {
  if [[ -n "$pid" ]]; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Without any display server: one line naming the reason, exit code 1.
errors="$work/errors.txt"
env -u DISPLAY -u WAYLAND_DISPLAY "$showcase" 2>"$errors" >/dev/null
code=$?
lines="$(wc -l <"$errors")"
first="$(head -n 1 "$errors")"
if [[ "$code" -ne 1 || "$lines" -ne 1 || "$first" != "tumblex: cannot open a display: "* ]]; then
  echo "FAIL: without a display: exit code $code, $lines lines on stderr, first: $first"
  exit 1
fi
echo "without a display: exit code 1 and one line: $first"

if [[ -z "${DISPLAY:-}" ]]; then
  echo "skipped: no X display (DISPLAY is not set)"
  exit 77
fi
for tool in xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing (tools/ensure-packages test installs it)"
    exit 1
  fi
done
shot="$work/screen.png"
fail() {
  echo "FAIL: $*"
  exit 1
}

"$showcase" &
pid=$!

# Its own window, found by its process; start-up under the sanitizers on a
# loaded machine can take tens of seconds.
window="$(timeout 60 xdotool search --sync --all --pid "$pid" --name "Tumblex showcase" | head -n 1)"
[[ -n "$window" ]] || fail "no window named \"Tumblex showcase\" appeared"
echo "window $window"

# Wait for the first frames: a loaded machine may take seconds to draw them.
colours=0
for _ in $(seq 1 120); do
  sleep 0.5
  import -window root "$shot" || fail "no screenshot"
  colours="$(convert "$shot" -format "%k" info:)"
  [[ "$colours" -gt 16 ]] && break
done
brightest="$(convert "$shot" -colorspace Gray -format "%[fx:maxima]" info:)"
echo "screenshot: $colours colours, brightest grey $brightest"
[[ "$colours" -gt 16 ]] || fail "the screen shows only $colours colours"
awk -v b="$brightest" 'BEGIN { exit !(b > 0.5) }' || fail "the screen is (nearly) black"

xdotool windowfocus --sync "$window" || fail "cannot give the window the focus"
xdotool key Escape || fail "cannot press Escape"

for _ in $(seq 1 2400); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  fail "the showcase was still running 240 s after Escape"
fi
wait "$pid"
code=$?
pid=""
[[ "$code" -eq 0 ]] || fail "the showcase ended with exit code $code"
echo "PASS: the showcase drew $colours colours and left on Escape with exit code 0"
