#!/usr/bin/env bash
# The X server goes away under the real program while its audio device mixes
# and the fire button is held: the game ends with one line of its own and
# exit code 1, with no sanitizer's report, no crash and no hang, and the
# screenshot on its way is written whole. The server is the script's own,
# started here and stopped under the game.
set -uo pipefail
game=$1
for tool in Xvfb identify; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is missing (tools/ensure-packages test installs it)"; exit 1; }
done

server_dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$server_dir/display" >/dev/null 2>&1 &
server=$!
stop_server() {
  kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$server_dir"
}
for _ in $(seq 400); do
  [[ -s "$server_dir/display" ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
[[ -s "$server_dir/display" ]] || { stop_server; echo "FAIL: no X server of our own started"; exit 1; }
DISPLAY=:$(head -n 1 "$server_dir/display")
export DISPLAY

source "$(dirname "$0")/lib/game.bash"
trap 'stop_all; stop_server' EXIT
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
# The disk driver writes what the device plays as it plays it.
audio_bytes() { stat -c %s "$work/audio.raw" 2>/dev/null || echo 0; }

start_game "$game"
wait_for "\"State: Playing\"" 60 '[[ "$state" == "State: Playing" ]]'
point 320 300
xdotool mousedown 1
mixed=$(audio_bytes)
wait_for "sound mixed while fire is held" 60 '(( $(audio_bytes) > mixed ))' 'sleep 0.1'
say "playing with fire held and the device mixing"
# A screenshot on its way when the server goes: it still lands whole.
key space
wait_for "the screenshot begun" 30 '[[ -e "$work/tumblex.png" ]] || compgen -G "$work/.tumblex-*" >/dev/null'

stop_server
for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  kill -9 "$pid"
  fail "the game still ran 60 s after its X server went away"
fi
wait "$pid"
code=$?
pid=
(( code == 1 )) || fail "exit code $code after the X server went away, not 1"
mapfile -t said <"$work/out.txt"
[[ ${#said[@]} -eq 1 && "${said[0]}" == "tumblex: lost the display: "* ]] ||
  fail "the game did not end with one line of its own"
identify "$work/tumblex.png" >/dev/null 2>&1 || fail "the screenshot is not a whole picture"
compgen -G "$work/.tumblex-*" >/dev/null && fail "a file was left beside the screenshot"
echo "the X server went away; the game said \"${said[0]}\" and ended with exit code 1"
