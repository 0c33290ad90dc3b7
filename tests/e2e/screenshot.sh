#!/usr/bin/env bash
# Space in play saves the screenshot: a PNG of the desktop's size holding the game's last frame in
# its top-left corner, black beyond; also when Escape follows at once, so the program ends on the
# frame that took it, while the picture is still on its way.
set -uo pipefail
game=$1
source "$(dirname "$0")/lib/game.bash"
shot=$work/tumblex.png
need_tools xdpyinfo
desktop=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ {print $2}')
[[ -n "$desktop" ]] || fail "xdpyinfo gives no size for the desktop"

# The PNG's size, and what its top-left 1024 by 768 (the window's display) shows: the state line
# read with the game's font, and whether everything beyond it is black.
cat >"$work/shot.py" <<'PY'
import struct
import sys
import zlib

sys.path.insert(0, sys.argv[2])
import screen


def read_png(path, wanted):
    """Width, height, channels and rows of an 8-bit RGB or RGBA PNG; of each row only the bytes
    wanted(y, stride) are unfiltered (filters read only left and up), to stay quick."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour = header[:4]
    assert depth == 8 and colour in (2, 6), header
    channels = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(b"".join(chunks)), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1) + 1
        kind, line = raw[start - 1], bytearray(raw[start:start + stride])
        for i in range(wanted(y, stride) if kind else 0):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


# The display and a strip beside it, then a few whole rows below it.
STRIP = 1100
width, height, channels, rows = read_png(
    sys.argv[1], lambda y, stride: stride if y >= 767 else min(stride, STRIP * 4))
shown = bytearray()
for y in range(768):
    line = rows[y][:1024 * channels]
    shown += line if channels == 3 else bytes(b for i, b in enumerate(line) if i % 4 != 3)
beside = [rows[y][x * channels:x * channels + 3] for y in range(0, 768, 3)
          for x in range(1024, min(width, STRIP), 3)]
below = [rows[y][x * channels:x * channels + 3] for y in range(768, min(height, 776))
         for x in range(0, width, 3)]
beyond_black = all(max(c) == 0 for c in beside + below)
grab = screen.Grab(1024, 768, bytes(shown))
print(f"{width}x{height}", screen.read_line(grab, 20, 20, 60) or "-", "black" if beyond_black else "lit", sep="\t")
PY
shot_seen=
read_shot() {
  local answer
  answer=$("$py" "$work/shot.py" "$shot" "$lib_dir") || fail "the screenshot cannot be read"
  IFS=$'\t' read -r shot_size shot_state shot_beyond <<<"$answer"
  shot_seen="$shot_size, \"$shot_state\", beyond the display $shot_beyond"
}
# The file in place: the writer renames it there whole. The picture is read
# in the frame after Space, then encoded on a loaded machine's spare time.
wait_for_shot() {
  for _ in $(seq 2400); do
    [[ -s $shot ]] && return 0
    [[ -n "$pid" ]] && alive
    sleep 0.05
  done
  fail "no screenshot within 120 s of $1"
}
expect_game_in_shot() {
  read_shot
  [[ "$shot_size" == "$desktop" && "$shot_state" == "State: Playing" && "$shot_beyond" == black ]] ||
    fail "the screenshot after $1 shows $shot_seen"
  say "screenshot after $1: $shot_seen"
}

start_game "$game"
wait_for "play" 30 '[[ "$state" == "State: Playing" ]]'
key space
wait_for_shot "Space"
expect_game_in_shot "Space"

rm -f "$shot"
xdotool windowfocus "$window" 2>/dev/null
xdotool key --delay 0 space Escape
wait_for_exit
wait_for_shot "Space and Escape at once"
expect_game_in_shot "Space and Escape at once"
say "ended with exit code 0"
