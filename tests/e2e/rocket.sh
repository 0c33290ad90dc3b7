#!/usr/bin/env bash
# The player's rocket in the real program under the X server: it flies in
# from the bottom during the level's fade-in, white (not flashing red),
# follows the mouse moved by xdotool, leaves exhaust as it rises, and its
# drop shadow lies 8 units right and down. Checked on window grabs in the
# lower part of the screen, clear of the wall of blocks at the top.
set -uo pipefail
game=$1
# No X server is a reason to skip; a missing tool is a failure.
[[ -n "${DISPLAY:-}" ]] || { echo "skipped: no X display"; exit 77; }
for tool in xdotool xwininfo import python3; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is missing (tools/ensure-packages test installs it)"; exit 1; }
done

lib_dir=$(cd "$(dirname "$0")/lib" && pwd)
work=$(mktemp -d)
pid=
# The X server outlives the script: no button left held, and no game left
# closing with a window of the same name when the next test starts.
stop_all() {
  xdotool mouseup 1 2>/dev/null
  if [[ -n "$pid" ]]; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  [[ -n "${checker_PID:-}" ]] && kill "$checker_PID" 2>/dev/null
  rm -rf "$work"
}
trap stop_all EXIT
export TMPDIR=$work
# The picture checks, run on the grabs (binary PPM) by `look`.
write_look() {
  cat >"$work/look.py" <<'PY'
import sys

import screen

UNIT = 1.6  # display pixels per virtual unit in the 1024 by 768 window
NOSE = 19.5  # the top of the nose's red above the rocket's centre, in units
SCENE = (500, 380, 560, 420)  # a patch of backdrop whose brightness tells the fade


class Grab(screen.Grab):
    def __init__(self, work, name):
        super().__init__(*screen.read_ppm(f"{work}/{name}.ppm"))
        self.name = name

    def rows(self, y0, y1):
        return range(max(0, int(y0 * UNIT)), min(self.height, int(y1 * UNIT)))

    def cols(self, x0, x1):
        return range(max(0, int(x0 * UNIT)), min(self.width, int(x1 * UNIT)))

    def brightness(self, x0, y0, x1, y1):
        values = [sum(self.rgb(px, py)) for py in self.rows(y0, y1) for px in self.cols(x0, x1)]
        return sum(values) / len(values)


def backdrop(grab, py, cols):
    """The brighter of the backdrop's two checker shades along a row."""
    counts = {}
    for px in cols:
        c = grab.rgb(px, py)
        counts[c] = counts.get(c, 0) + 1
    common = [c for c, n in counts.items() if n >= 0.15 * len(cols)]
    return max(common or [max(counts, key=counts.get)], key=sum)


# Against the backdrop, which the fade-in darkens with everything else: the
# rocket's red checks and fins stay low in green; its white checks are
# brighter than the backdrop in every channel. Tinted red, it has none.
def is_red(c, bg):
    return c[0] > 1.6 * bg[0] + 4 and c[1] <= bg[1] + 2 and c[2] <= bg[2] + 10


def is_white(c, bg):
    return c[0] > 1.8 * bg[0] + 4 and c[1] > 1.4 * bg[1] + 4 and c[2] >= bg[2]


def is_fire(c):  # exhaust: orange, yellow and red, or white
    return (c[0] > 150 and c[2] < 90) or min(c) > 200


def classify(grab, x0, x1, y0, y1, cross=None):
    """Per row: the columns of red and of white pixels, the cursor cross left out."""
    cols = grab.cols(x0, x1)
    result = {}
    for py in grab.rows(y0, y1):
        bg = backdrop(grab, py, cols)
        red, white = [], []
        for px in cols:
            if cross and (abs(px - cross[0] * UNIT) <= 2 or abs(py - cross[1] * UNIT) <= 2):
                continue
            c = grab.rgb(px, py)
            if is_red(c, bg):
                red.append(px)
            elif is_white(c, bg):
                white.append(px)
        result[py] = (red, white)
    return result


def find_rocket(grab, x, cross=None, y0=200, y1=480, half=40):
    """(nose, centre x, white, red) in units within 40 of x; None if absent.
    The nose is the first row that starts a run of red as big as a rocket's."""
    rows = classify(grab, x - half, x + half, y0, y1, cross)
    order = sorted(rows)
    depth = int(25 * UNIT)
    for i, py in enumerate(order):
        if len(rows[py][0]) < 2:
            continue
        upper = order[i:i + depth]
        red = sum(len(rows[r][0]) for r in upper)
        # Red down most of the upper body: not an exhaust square (8 units at most).
        if red < 4 * depth or sum(1 for r in upper if rows[r][0]) < 0.6 * depth:
            continue
        centre = sum(px for r in upper for px in rows[r][0]) / red / UNIT
        body = order[i:i + int(45 * UNIT)]
        near = lambda px: abs(px / UNIT - centre) <= 12
        white = sum(1 for r in body for px in rows[r][1] if near(px))
        reds = sum(1 for r in body for px in rows[r][0] if near(px))
        return py / UNIT, centre, white, reds
    return None


def resting_at(grab, x, y):
    found = find_rocket(grab, x, (x, y), y - 45, y + 35)
    ok = found is not None and abs(found[1] - x) < 3 and abs(found[0] + NOSE - y) < 4
    return ok, found


def near(work, name, x, y, quiet=False):
    ok, found = resting_at(Grab(work, name), x, y)
    if not quiet:
        print(f"{name}: rocket (nose, x, white, red) {found}, expected near ({x}, {y - NOSE})")
    return ok


def shadow(work, name, plain_name, x, y):
    """The same frame with shadows on and, after F3, off: the backdrop is
    darker with them beside the rocket's body on the right, and not on the
    left nor right of the nose's tip, where a shadow not moved down would be."""
    grab, plain = Grab(work, name), Grab(work, plain_name)
    ok, found = resting_at(grab, x, y)
    if not ok:
        print(f"{name}: no rocket at ({x}, {y})")
        return False
    cx, cy = found[1], found[0] + NOSE
    good = True
    for dx, dy, shadowed in [(13, -4, True), (14, 4, True), (-13, -4, False), (-13, -10, False),
                             (8, -17, False), (0, -26, False)]:
        box = (cx + dx - 1, cy + dy - 1, cx + dx + 1, cy + dy + 1)
        r = grab.brightness(*box) / plain.brightness(*box)
        fine = r < 0.8 if shadowed else 0.9 < r < 1.1
        print(f"{name}: at ({dx}, {dy}) from the centre, {r:.2f} of the unshadowed frame:"
              f" {'shadow' if shadowed else 'no shadow'} expected, {'ok' if fine else 'FAIL'}")
        good = good and fine
    return good


def flyin(work, x, y, names):
    """Grabs while the scene is still darker than at rest show the rocket
    lower than its rest, rising from grab to grab, with its white checks."""
    rest = Grab(work, "rest")
    _, at_rest = resting_at(rest, x, y)
    scene = rest.brightness(*SCENE)
    seen = []
    for name in names:
        grab = Grab(work, name)
        if grab.brightness(*SCENE) >= 0.9 * scene:
            continue
        found = find_rocket(grab, x, (x, y), 300, 480, 25)
        if found:
            seen.append((name,) + found)
    print("fly-in grabs (name, nose, x, white, red):", seen)
    print("at rest:", at_rest)
    if len(seen) < 2 or at_rest is None:
        return False
    noses = [s[1] for s in seen]
    low = noses[0] > at_rest[0] + 8
    rising = all(a >= b - 1 for a, b in zip(noses, noses[1:]))
    white = all(s[3] >= 30 and s[3] >= 0.2 * s[4] for s in seen)
    print(f"first below its rest: {low}; rising: {rising}; white in each: {white}")
    return low and rising and white


def exhaust(work, x, y, rest_names, climb_names):
    """Climbing, the rocket trails more fire down to the bottom edge than at
    rest, on average over the grabs (each particle's size and speed are random)."""
    def fire_below(grab, found):
        nose, cx = found[0], found[1]
        return sum(1 for py in grab.rows(nose + 45, 480) for px in grab.cols(cx - 15, cx + 15)
                   if is_fire(grab.rgb(px, py)))

    at_rest = []
    for name in rest_names:
        grab = Grab(work, name)
        ok, found = resting_at(grab, x, y)
        if not ok:
            print(f"{name}: no rocket at ({x}, {y})")
            return False
        at_rest.append(fire_below(grab, found))
    climbing = []
    for name in climb_names:
        grab = Grab(work, name)
        found = find_rocket(grab, x, None, 200, 420)
        if found and found[0] < at_rest_nose(work, rest_names[0], x, y) - 10:
            climbing.append(fire_below(grab, found))
    print(f"exhaust pixels below the rocket at rest {at_rest}, climbing {climbing}")
    if len(climbing) < 3:
        return False
    rest_mean = sum(at_rest) / len(at_rest)
    climb_mean = sum(climbing) / len(climbing)
    return climb_mean > 300 and climb_mean > 1.5 * rest_mean


def at_rest_nose(work, name, x, y):
    return resting_at(Grab(work, name), x, y)[1][0]


def run(work, command, args):
    if command in ("near", "at"):  # "at" says nothing
        ok = near(work, args[0], float(args[1]), float(args[2]), command == "at")
    elif command == "shadow":
        ok = shadow(work, args[0], args[1], float(args[2]), float(args[3]))
    elif command == "flyin":
        ok = flyin(work, float(args[0]), float(args[1]), args[2:])
    else:  # exhaust x y rest-grabs... -- climb-grabs...
        split = args.index("--")
        ok = exhaust(work, float(args[0]), float(args[1]), args[2:split], args[split + 1:])
    return ok


# One process answers every check, a line each: the interpreter starts once.
sys.stdout = sys.stderr
for line in sys.stdin:
    command, *args = line.split()
    print("ok" if run(sys.argv[1], command, args) else "fail", file=sys.__stdout__, flush=True)
PY
}

write_look
coproc checker { PYTHONPATH=$lib_dir python3 "$work/look.py" "$work"; }
xdotool mouseup 1 2>/dev/null
"$game" >"$work/out.txt" 2>&1 &
pid=$!

fail() { echo "FAIL: $*"; cat "$work/out.txt"; exit 1; }

# Polled briskly: the fly-in is over in about a second. The game's own
# window, found by its process; start-up under the sanitizers on a loaded
# machine can take tens of seconds.
window=
for _ in $(seq 2400); do
  window=$(xdotool search --all --pid "$pid" --name "^Tumblex! - Press F11 for full-screen/windowed$" \
    2>/dev/null | head -n 1)
  [[ -n "$window" ]] && break
  kill -0 "$pid" 2>/dev/null || fail "the game ended before its window appeared"
  sleep 0.025
done
[[ -n "$window" ]] || fail "no game window appeared"

grab() { import -window "$window" -depth 8 "ppm:$work/$1.ppm" || fail "could not grab the window"; }
look() {
  local answer
  printf '%s\n' "$*" >&"${checker[1]}"
  read -r answer <&"${checker[0]}" || fail "the picture checker stopped"
  [[ "$answer" == ok ]]
}


# Until the window is mapped a grab fails; the fly-in grabs skip those.
taken=0
for _ in $(seq 200); do
  import -window "$window" -depth 8 "ppm:$work/fly$taken.ppm" 2>/dev/null && taken=$((taken + 1))
  [[ $taken -eq 16 ]] && break
  sleep 0.01
done
[[ $taken -eq 16 ]] || fail "the window could not be grabbed"

# The window is placed by the X server; the pointer is moved in screen pixels.
read -r left top < <(xwininfo -id "$window" |
  awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
[[ -n "$left" && -n "$top" ]] || fail "no window position"
point() {  # virtual (x, y) to screen pixels, 1.6 pixels a unit in the 1024 by 768 window
  xdotool mousemove "$(awk -v l="$left" -v x="$1" 'BEGIN {print int(l + x * 1.6)}')" \
    "$(awk -v t="$top" -v y="$2" 'BEGIN {print int(t + y * 1.6)}')"
}
# Grabs until the rocket rests at (x, y); the frame rate under the X server
# can be far below 60, so this waits on what shows, not on a time.
settle() {
  local name=$1 x=$2 y=$3
  local near=0
  for _ in $(seq 40); do
    grab "$name"
    if look at "$name" "$x" "$y"; then
      near=$((near + 1))
      [[ $near -eq 2 ]] && return 0
    else
      near=0
    fi
  done
  look near "$name" "$x" "$y"
  fail "the rocket did not come to rest at ($x, $y)"
}

settle rest 320 378  # the fly-in target
key() { xdotool windowfocus "$window" 2>/dev/null; xdotool key "$1"; }
# The shadows fade in after the scene: a few tries while they may still be faint.
shadowed=
for _ in $(seq 5); do
  sleep 1
  settle rest 320 378
  key F3  # shadows off
  sleep 0.5
  grab plain
  key F3
  look shadow rest plain 320 378 && { shadowed=1; break; }
done
[[ -n "$shadowed" ]] || fail "no drop shadow 8 units right and down"
look flyin 320 378 fly{0..15} || fail "no fly-in from the bottom, white, in the fade-in grabs"

point 200 330
settle follow 200 330

point 470 400
settle low 470 400
for i in $(seq 7); do sleep 0.1; grab "low$i"; done
# Upward by some units a frame while the window is grabbed mid-climb. A
# slow game shows few frames of one climb: it climbs again, from rest, until
# the grabs of all the climbs so far show the rocket climbing often enough.
climbs=()
exhausted=
for round in $(seq 8); do
  (( round > 1 )) && { point 470 400; settle "rest$round" 470 400; }
  (for y in $(seq 400 -10 250); do point 470 "$y"; sleep 0.04; done) &
  mover=$!
  while kill -0 "$mover" 2>/dev/null; do
    grab "climb${#climbs[@]}"
    climbs+=("climb${#climbs[@]}")
  done
  wait "$mover"
  look exhaust 470 400 low low{1..7} -- "${climbs[@]}" && { exhausted=1; break; }
done
[[ -n "$exhausted" ]] || fail "no more exhaust while the rocket climbs than at rest"

kill -0 "$pid" 2>/dev/null || fail "the game ended early"
xdotool windowfocus "$window" 2>/dev/null
xdotool key Escape
for _ in $(seq 2400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the game did not end within 240 s of Escape"
wait "$pid"
code=$?
pid=
[[ $code -eq 0 ]] || fail "exit code $code"
echo "the rocket flew in white, followed the mouse, left exhaust climbing and cast its shadow"
