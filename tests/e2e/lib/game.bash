# game.bash -- sourced by the end-to-end scripts: starts the real program under the X server, drives it with
# xdotool and reads its window grabs through screen.py.
#
# After `start_game PROGRAM`: `look` grabs the window and sets grab_w grab_h
# state score level controller banner rows rocket_x rocket_y bars falling (a
# "-" where nothing shows); `wait_for WHAT SECONDS CONDITION [STEP]` runs
# STEP and looks until CONDITION holds, and fails naming WHAT and what
# showed. The game's motion is per frame: every bound holds with the game at
# a quarter of its frame rate, and how far the game has got is read off the
# screen, never off the clock.

# No X server is a reason to skip; a missing tool is a failure.
[[ -n "${DISPLAY:-}" ]] || { echo "skipped: no X display"; exit 77; }
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null ||
      { echo "FAIL: $tool is missing (tools/ensure-packages test installs it)"; exit 1; }
  done
}
need_tools xdotool xwininfo
# The system's own Python: a version manager's shim can take seconds to start.
py=/usr/bin/python3
[[ -x $py ]] || py=$(command -v python3) ||
  { echo "FAIL: python3 is missing (tools/ensure-packages test installs it)"; exit 1; }

lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
title="Tumblex! - Press F11 for full-screen/windowed"
work=$(mktemp -d)
export TMPDIR=$work
pid=
window=
started=$(date +%s)

# The X server outlives the script: a button left held would fire in the
# next test's game, and a game still closing would show the next test a
# second window of the same name.
release_buttons() { xdotool mouseup 1 2>/dev/null; }
stop_all() {
  release_buttons
  if [[ -n "$pid" ]]; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  [[ -n "${screen_PID:-}" ]] && kill "$screen_PID" 2>/dev/null
  rm -rf "$work"
}
trap stop_all EXIT

steps=0
# A step done; with E2E_KEEP=folder its grab is kept there too, for a look.
say() {
  echo "[$(($(date +%s) - started)) s] $*"
  steps=$((steps + 1))
  if [[ -n "${E2E_KEEP:-}" ]]; then
    local answer
    ask_screen save "$E2E_KEEP/step$steps.ppm"
  fi
}
shown() {
  echo "state \"$state\", score \"$score\", level \"$level\", controller \"$controller\"," \
    "banner \"$banner\"," \
    "$rows rows, rocket at ($rocket_x, $rocket_y), grab ${grab_w}x${grab_h}, bars $bars," \
    "largest falling block $falling"
}
fail() {
  echo "FAIL: $*"
  [[ -n "$looked" ]] && echo "last seen: $(shown)"
  if [[ -n "${E2E_KEEP:-}" && -n "${screen_PID:-}" ]]; then
    local answer
    ask_screen save "$E2E_KEEP/last-grab.ppm"
  fi
  [[ -s "$work/out.txt" ]] && { echo "the game's output:"; cat "$work/out.txt"; }
  exit 1
}
alive() { kill -0 "$pid" 2>/dev/null || fail "the game ended early"; }

# The window's place and size in screen pixels, and the virtual screen's
# scale and corner in it (scaled to fit, centred with black bars).
geometry() {
  read -r win_left win_top win_w win_h < <(xwininfo -id "$window" | awk '
    /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print x, y, w, h}')
  [[ -n "$win_h" ]] || fail "no window geometry"
}

# The game's own window, found by its process: never one that another run
# left behind. Start-up under the sanitizers on a loaded machine can take
# tens of seconds.
find_window() {
  local _
  window=
  for _ in $(seq 1200); do
    window=$(xdotool search --all --pid "$pid" --name "^$title\$" 2>/dev/null | head -n 1)
    [[ -n "$window" ]] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended before its window appeared"
    sleep 0.05
  done
  fail "no game window appeared"
}

start_game() {
  release_buttons
  "$1" >"$work/out.txt" 2>&1 &
  pid=$!
  coproc screen { "$py" "$lib_dir/screen.py"; }
  find_window
  geometry
}

state= score= level= controller= banner= rows= rocket_x= rocket_y= grab_w= grab_h= bars= falling=
looked=
# False when the window cannot be grabbed (not yet mapped, or changing size).
ask_screen() {
  printf '%s\n' "$*" >&"${screen[1]}"
  IFS= read -r answer <&"${screen[0]}" || fail "the picture checker stopped"
}
look() {
  local answer
  ask_screen look "$window"
  [[ "$answer" == error* ]] && return 1
  looked=1
  IFS=$'\t' read -r grab_w grab_h state score level controller banner rows rocket_x rocket_y bars \
    falling <<<"$answer"
}

# Each WHAT is given the seconds it takes at a quarter of the game's frame
# rate; it is waited for this many times as long, for the game at a few
# frames a second on a machine loaded far past its cores.
patience=4
wait_for() {
  local what=$1 until_time=$(($(date +%s) + patience * $2)) condition=$3 step=${4:-:}
  while :; do
    alive
    eval "$step"
    look && eval "$condition" && return 0
    (( $(date +%s) < until_time )) || fail "$what did not show within $((patience * $2)) s"
  done
}

point() {  # virtual (x, y) to screen pixels
  xdotool mousemove "$(awk -v l="$win_left" -v w="$win_w" -v h="$win_h" -v x="$1" 'BEGIN {
      u = w / 640 < h / 480 ? w / 640 : h / 480; print int(l + (w - 640 * u) / 2 + x * u)}')" \
    "$(awk -v t="$win_top" -v w="$win_w" -v h="$win_h" -v y="$2" 'BEGIN {
      u = w / 640 < h / 480 ? w / 640 : h / 480; print int(t + (h - 480 * u) / 2 + y * u)}')"
}
# Held over a few frames: the game reads the button as held, once a frame.
click() { xdotool mousedown 1; sleep 0.4; xdotool mouseup 1; }
key() { xdotool windowfocus "$window" 2>/dev/null; xdotool key "$1"; }

# The number in "Score: N", or -1 when the line does not read so.
score_value() { [[ "$score" =~ ^Score:\ ([0-9]+)$ ]] && echo "${BASH_REMATCH[1]}" || echo -1; }
in_play() { [[ "$state" == "State: Level starting" || "$state" == "State: Playing" ]]; }

# The exit fades out over 29 frames, and the leak checker then looks
# through the program's memory: the game ends, with exit code 0.
wait_for_exit() {
  for _ in $(seq 2400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the game did not end within 240 s of Escape"
  wait "$pid"
  local code=$?
  pid=
  [[ $code -eq 0 ]] || fail "exit code $code"
}
end_with_escape() {
  key Escape
  wait_for_exit
}
