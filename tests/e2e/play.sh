#!/usr/bin/env bash
# A game played in the real program under the X server: the wall is drawn,
# holding the mouse button breaks blocks that then fall and the "Score: "
# line grows, the rocket steered into the wall wears its shields away to a
# game over, a click before the blocks have fallen does nothing, and once
# they have, a click starts a new game. Checked on window grabs; every wait
# is on what shows, since the frame rate under the X server can be low.
set -uo pipefail
game=$1
source "$(dirname "$0")/lib/game.bash"
command -v import >/dev/null || { echo "skipped: import missing"; exit 77; }

# What a grab (binary PPM) shows, read by `measure`.
cat >"$work/look.py" <<'PY'
import sys

from screen import Grab, is_block, is_white

UNIT = 1.6  # display pixels per virtual unit in the 1024 by 768 window

grab = Grab.from_ppm(sys.argv[1])
width, height, rgb = grab.width, grab.height, grab.rgb


def span(lo, hi, limit, step=1):
    return range(max(0, int(lo * UNIT)), min(limit, int(hi * UNIT)), step)


def is_text(px, py):
    """White with the text's black shadow one unit right and down: white
    particles and the rocket's checks have no such shadow."""
    if not is_white(rgb(px, py)) or px + 2 >= width or py + 2 >= height:
        return False
    return max(rgb(px + 2, py + 2)) < 40 or max(rgb(px + 1, py + 2)) < 40 or \
        max(rgb(px + 2, py + 1)) < 40


def text_ends(x0, x1, y0, y1):
    """The ends, in units, of the text in the box; 0 0 if there is hardly any."""
    xs = [px for py in span(y0, y1, height) for px in span(x0, x1, width) if is_text(px, py)]
    return (int(min(xs) / UNIT), int(max(xs) / UNIT)) if len(xs) > 20 else (0, 0)


def wall_pixels():
    """Block pixels in the lower three rows of the starting wall."""
    return sum(1 for py in span(40, 80, height, 2) for px in span(0, 640, width, 2)
               if is_block(rgb(px, py)))


def largest_falling_block():
    """The biggest patch of block pixels well below the wall (which grows a
    row every 10 s), in cells of 2 by 2 pixels: a block of 32 by 16 units is
    about 300."""
    cells = {(px, py) for py in span(150, 330, height, 2) for px in span(0, 640, width, 2)
             if is_block(rgb(px, py))}
    best = 0
    while cells:
        stack, size = [cells.pop()], 0
        while stack:
            px, py = stack.pop()
            size += 1
            for n in ((px + 2, py), (px - 2, py), (px, py + 2), (px, py - 2)):
                if n in cells:
                    cells.remove(n)
                    stack.append(n)
        best = max(best, size)
    return best


# One line: wall pixels, largest falling patch, the right ends of the
# "Score: " line (near 82 for "Score: 0", each digit 8 more) and of the state
# line, and the two ends of the banner centred at y 240.
print(wall_pixels(), largest_falling_block(), text_ends(20, 250, 360, 376)[1],
      text_ends(20, 340, 20, 36)[1], *text_ends(100, 540, 240, 256))
PY

start_game "$game"

# Grabs the window and reads what it shows into wall, falling, score, state,
# from and to (see look.py); false when the window cannot be grabbed.
measure() {
  import -window "$window" -depth 8 "ppm:$work/grab.ppm" 2>/dev/null || return 1
  read -r wall falling score state from to < <(PYTHONPATH=$lib_dir "$py" "$work/look.py" "$work/grab.ppm")
  [[ -n "$to" ]]
}
deadline() { echo $(($(date +%s) + $1)); }

# The banners at y 240, 8 units a character, centred on x 320.
short_banner() { (( $1 >= 248 && $1 <= 258 && $2 >= 380 && $2 <= 392 )); }  # "G A M E   O V E R"
click_banner() { (( $1 >= 128 && $1 <= 138 && $2 >= 500 && $2 <= 512 )); }  # "... C L I C K   M O U S E"

# The state line's right end: "State: Playing" near 130, "State: Level
# starting" near 186, "State: Game over, awaiting mouse click" near 322.
playing() { (( state > 100 && state < 150 )); }
starting() { (( state > 175 && state < 195 )); }

# The level starts: the wall comes down, and once the text is at full
# colour (half-way through the fade-in) the state line shows the level.
wall= falling= score= state= from= to=
until_time=$(deadline 30)
while :; do
  alive
  point 320 250  # from here the shots reach the wall
  measure && (( wall > 2000 )) && { playing || starting; } && break
  (( $(date +%s) < until_time )) || fail "no wall in play (block pixels $wall, state line to x $state)"
  sleep 0.2
done
(( score > 70 && score < 95 )) || fail "the score line does not read \"Score: 0\" (ends at x $score)"
score_start=$score
say "the wall is drawn ($wall block pixels) and the level has begun (state line to x $state)"

# Fire, moving along under the wall: blocks break and fall, and the score line grows.
xdotool mousedown 1
until_time=$(deadline 25)
most_falling=0
most_score=$score_start
n=0
while (( most_falling < 200 || most_score < score_start + 12 )); do
  alive
  (( $(date +%s) < until_time )) ||
    fail "firing: largest falling block $most_falling cells, score line to x $most_score"
  point $((200 + (n % 5) * 60)) 250
  n=$((n + 1))
  measure || continue
  (( falling > most_falling )) && most_falling=$falling
  (( score > most_score )) && most_score=$score
done
xdotool mouseup 1
say "firing broke blocks that fell (a patch of $most_falling cells) and the score line grew to x $most_score"

# Steered into the wall, with rows added by F8, the rocket wears its shields away.
until_time=$(deadline 30)
sweep=0
while :; do
  alive
  (( $(date +%s) < until_time )) || fail "no game over with the rocket in the wall"
  (( sweep % 4 == 0 )) && key F8
  point $((60 + (sweep % 8) * 70)) 40
  sweep=$((sweep + 1))
  sleep 0.1
  measure && short_banner "$from" "$to" && (( state > 300 )) && break
done
say "the game is over: \"G A M E   O V E R\" from x $from to $to, the state line to x $state"

# A click while breakable blocks still fall does nothing.
point 320 300
click
measure || fail "could not grab the window"
short_banner "$from" "$to" || fail "a click before the blocks fell ended the game over (banner $from to $to)"

# Once they have fallen the banner asks for the click, and the click starts a new game.
until_time=$(deadline 40)
while :; do
  alive
  (( $(date +%s) < until_time )) || fail "the blocks never all fell (banner from x $from to $to)"
  sleep 0.2
  measure && click_banner "$from" "$to" && break
done
say "the blocks have fallen: the banner asks for a click, from x $from to $to"
click
until_time=$(deadline 30)
while :; do
  alive
  (( $(date +%s) < until_time )) ||
    fail "no new game after the click (state line to x $state, wall $wall, score line to x $score, banner $from to $to)"
  sleep 0.2
  measure && (( wall > 2000 && score > 70 && score < 95 && to == 0 )) && { playing || starting; } && break
done
say "the click started a new game: a new wall, \"Score: 0\" and the state line back to play"

end_with_escape
say "played a game to its end and started a new one"
