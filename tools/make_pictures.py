#!/usr/bin/env python3
"""make_pictures.py -- draws the game's 15 built-in pictures into gfx/.

Standard library only (PNG chunks are written by hand with zlib + struct), and
deterministic: every run writes the same bytes. Run from anywhere:

    python3 tools/make_pictures.py
"""

import math
import os
import random
import struct
import sys
import zlib

GFX_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gfx")

# PNG colour types.
RGB = 2
PALETTE = 3
RGBA = 6
CHANNELS = {RGB: 3, PALETTE: 1, RGBA: 4}


# ---------------------------------------------------------------------------
# PNG writing

def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _filter_row(kind, row, prior, bpp):
    if kind == 0:
        return row
    out = bytearray(len(row))
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prior[i]
        if kind == 1:
            pred = a
        elif kind == 2:
            pred = b
        elif kind == 3:
            pred = (a + b) >> 1
        else:
            pred = _paeth(a, b, prior[i - bpp] if i >= bpp else 0)
        out[i] = (x - pred) & 0xFF
    return bytes(out)


def _row_cost(filtered):
    # The usual heuristic: small signed residuals compress best.
    return sum(x if x < 128 else 256 - x for x in filtered)


def _filtered_stream(rows, bpp, adaptive):
    prior = bytes(len(rows[0]))
    out = bytearray()
    for row in rows:
        best_kind, best = 0, row
        if adaptive:
            best_cost = _row_cost(row)
            for kind in (1, 2, 3, 4):
                candidate = _filter_row(kind, row, prior, bpp)
                cost = _row_cost(candidate)
                if cost < best_cost:
                    best_kind, best, best_cost = kind, candidate, cost
        out.append(best_kind)
        out += best
        prior = row
    return bytes(out)


def encode_png(width, height, colour_type, rows, palette=None):
    """rows: one bytes object per row, already in the colour type's layout."""
    bpp = CHANNELS[colour_type]
    # Palette pictures compress best unfiltered; for the others try both.
    candidates = [False] if colour_type == PALETTE else [False, True]
    idat = min((zlib.compress(_filtered_stream(rows, bpp, adaptive), 9) for adaptive in candidates),
               key=len)
    png = b"\x89PNG\r\n\x1a\n"
    png += _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    if palette is not None:
        png += _chunk(b"PLTE", b"".join(bytes(colour) for colour in palette))
    png += _chunk(b"IDAT", idat)
    png += _chunk(b"IEND", b"")
    return png


def rgba_rows(image):
    """RGBA image (list of rows of (r, g, b, a) 0..255) to PNG rows; fully
    transparent pixels become (0, 0, 0, 0) so they compress to nothing."""
    rows = []
    for row in image:
        out = bytearray()
        for r, g, b, a in row:
            out += bytes((0, 0, 0, 0)) if a == 0 else bytes((r, g, b, a))
        rows.append(bytes(out))
    return rows


def write_png(name, data):
    path = os.path.join(GFX_DIR, name)
    with open(path, "wb") as file:
        file.write(data)
    print(f"{path}: {len(data)} bytes")


# ---------------------------------------------------------------------------
# Anti-aliased rendering of a picture described point by point

def render(width, height, sample, bounds, grid=4):
    """sample(x, y) -> (region, (r, g, b, a)) with a in 0..1 and colour
    channels 0..255, at a point in pixel units (pixel i spans [i, i+1)).
    A pixel whose corners and centre lie in one region takes its centre's
    colour; any other is averaged over grid x grid samples. Outside bounds
    (x0, y0, x1, y1) everything is transparent. Returns straight-alpha
    floats: a list of rows of [r, g, b, a]."""
    x0, y0, x1, y1 = bounds
    empty = [0.0, 0.0, 0.0, 0.0]
    corner = {}
    for j in range(y0, y1 + 1):
        for i in range(x0, x1 + 1):
            corner[i, j] = sample(i, j)[0]
    image = [[list(empty) for _ in range(width)] for _ in range(height)]
    offsets = [(k + 0.5) / grid for k in range(grid)]
    for j in range(y0, y1):
        for i in range(x0, x1):
            region, colour = sample(i + 0.5, j + 0.5)
            same = all(corner[p] == region for p in ((i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1)))
            if same:
                image[j][i] = list(colour)
                continue
            sr = sg = sb = sa = 0.0
            for dy in offsets:
                for dx in offsets:
                    r, g, b, a = sample(i + dx, j + dy)[1]
                    sr += r * a
                    sg += g * a
                    sb += b * a
                    sa += a
            if sa > 0:
                image[j][i] = [sr / sa, sg / sa, sb / sa, sa / (grid * grid)]
    return image


def quantise(image):
    out = []
    for row in image:
        out_row = []
        for r, g, b, a in row:
            alpha = int(round(max(0.0, min(1.0, a)) * 255))
            out_row.append((clamp8(r), clamp8(g), clamp8(b), alpha))
        out.append(out_row)
    return out


def clamp8(value):
    return int(round(max(0.0, min(255.0, value))))


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


def shaded(colour, factor):
    return tuple(c * factor for c in colour)


# Signed distances: positive inside, in pixels.

def polygon_distance(px, py, points):
    inside = False
    nearest = float("inf")
    n = len(points)
    for k in range(n):
        ax, ay = points[k]
        bx, by = points[(k + 1) % n]
        if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
            inside = not inside
        ex, ey = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * ex + (py - ay) * ey) / (ex * ex + ey * ey)))
        nearest = min(nearest, math.hypot(px - ax - t * ex, py - ay - t * ey))
    return nearest if inside else -nearest


# ---------------------------------------------------------------------------
# The rocket

CENTRE_X = 128.0
NOSE_TIP_Y = 8.0
NOSE_END_Y = 104.0      # where the ogive nose meets the barrel
BODY_BOTTOM_Y = 204.0
BODY_RADIUS = 54.0      # half-width where nose and barrel meet
BARREL_TAPER = 10.0     # the barrel narrows by this much towards the bottom
OUTLINE = 4.0           # about one display pixel at the rocket's scale 0.2

PORTHOLE_Y = 98.0
PORTHOLE_RADIUS = 25.0
PORTHOLE_RIM = 7.0

CHEQUER_COLUMNS = 5     # across the visible half of the body
CHEQUER_ROW = 24.0

INK = (30, 22, 30)
RED = (214, 32, 38)
WHITE = (242, 240, 236)
DARK_RED = (132, 14, 22)
FIN_RED = (196, 28, 34)
RIM = (52, 54, 70)
GLASS = (46, 118, 222)
METAL = (120, 122, 134)

_OGIVE_LENGTH = NOSE_END_Y - NOSE_TIP_Y
_OGIVE_RHO = (BODY_RADIUS ** 2 + _OGIVE_LENGTH ** 2) / (2 * BODY_RADIUS)


def body_half_width(y):
    """Half-width of the body at height y and its slope d(width)/dy."""
    if y < NOSE_TIP_Y or y > BODY_BOTTOM_Y:
        return -1.0, 0.0
    if y < NOSE_END_Y:
        rest = _OGIVE_LENGTH - (y - NOSE_TIP_Y)
        root = math.sqrt(_OGIVE_RHO ** 2 - rest ** 2)
        return root + BODY_RADIUS - _OGIVE_RHO, rest / max(root, 1e-6)
    t = (y - NOSE_END_Y) / (BODY_BOTTOM_Y - NOSE_END_Y)
    return BODY_RADIUS - BARREL_TAPER * t * t, -2 * BARREL_TAPER * t / (BODY_BOTTOM_Y - NOSE_END_Y)


def body_distance(x, y):
    half, slope = body_half_width(y)
    if half < 0:
        return -1e9
    side = (half - abs(x - CENTRE_X)) / math.sqrt(1 + slope * slope)
    return min(side, BODY_BOTTOM_Y - y)


def rounded_polygon_distance(x, y, points, radius):
    # Shrinking the distance by the radius rounds the polygon's corners.
    return polygon_distance(x, y, points) - radius


def mirrored(points):
    return [(2 * CENTRE_X - px, py) for px, py in reversed(points)]


# Left fin, swept down and out from the barrel; rounded by FIN_ROUND.
FIN_SPAN = 93           # from the centre line to the fin's outer tip
LEFT_FIN = [(CENTRE_X - 44, 132), (CENTRE_X - 74, 166), (CENTRE_X - 92, 204),
            (CENTRE_X - FIN_SPAN, 238), (CENTRE_X - 62, 222), (CENTRE_X - 40, 214)]
RIGHT_FIN = mirrored(LEFT_FIN)
MIDDLE_FIN = [(CENTRE_X - 4, 150), (CENTRE_X + 4, 150), (CENTRE_X + 12, 232),
              (CENTRE_X + 12, 244), (CENTRE_X - 12, 244), (CENTRE_X - 12, 232)]
NOZZLE = [(CENTRE_X - 30, 196), (CENTRE_X + 30, 196), (CENTRE_X + 37, 224), (CENTRE_X - 37, 224)]
FIN_ROUND = 3.0


def light(u):
    """Brightness of the round body at angle u (-pi/2 left edge .. pi/2
    right edge), lit from the upper left."""
    return 0.74 + 0.30 * math.cos(u + 0.55)


def highlight(u):
    return max(0.0, math.cos(u + 0.8)) ** 40 * 0.55


def body_colour(x, y):
    half, _ = body_half_width(y)
    u = math.asin(max(-1.0, min(1.0, (x - CENTRE_X) / max(half, 1e-6))))
    column = int((u + math.pi / 2) / (math.pi / CHEQUER_COLUMNS))
    row = int((y - NOSE_TIP_Y) / CHEQUER_ROW)
    base = RED if (row + column) % 2 == 0 else WHITE
    colour = mix(shaded(base, light(u)), (255, 255, 255), highlight(u))
    return (row, column), colour


def fin_colour(x, base):
    # Lighter towards the outer tip, a hint of depth.
    t = max(0.0, min(1.0, abs(x - CENTRE_X) / FIN_SPAN))
    return shaded(base, 0.82 + 0.22 * t)


def porthole_sample(x, y):
    dx, dy = x - CENTRE_X, y - PORTHOLE_Y
    r = math.hypot(dx, dy)
    edge = PORTHOLE_RADIUS - r
    if edge < 0:
        return None
    if edge < OUTLINE * 0.75:
        return ("port", 0), INK
    if edge < PORTHOLE_RIM:
        # The rim: dark metal, lit at its top left.
        lit = 0.85 + 0.35 * max(0.0, -(dx + dy) / (r * math.sqrt(2) + 1e-6))
        return ("port", 1), shaded(RIM, lit)
    if edge < PORTHOLE_RIM + 1.5:
        return ("port", 2), INK
    inner = PORTHOLE_RADIUS - PORTHOLE_RIM - 1.5
    # Glass: brighter towards the top left, a white glint there.
    t = max(0.0, min(1.0, 0.5 + (dx + dy) / (2.8 * inner)))
    colour = mix(mix(GLASS, (150, 200, 255), 0.55), shaded(GLASS, 0.55), t)
    gx, gy = dx + inner * 0.38, dy + inner * 0.38
    if (gx / (inner * 0.32)) ** 2 + (gy / (inner * 0.2)) ** 2 < 1 and gx * 0.5 - gy < inner:
        return ("port", 3), mix(colour, (255, 255, 255), 0.8)
    return ("port", 4), colour


def layer_sample(name, distance, fill):
    """Region and colour of a shape with an ink outline; None outside."""
    if distance < 0:
        return None
    if distance < OUTLINE:
        return (name, "ink"), INK
    region, colour = fill()
    return (name, region), colour


def rocket_sample(x, y):
    # Front to back: porthole, middle fin, body, nozzle, side fins.
    port = porthole_sample(x, y)
    if port is not None:
        region, colour = port
        return region, colour + (1.0,)
    layers = (
        ("middle", lambda: rounded_polygon_distance(x, y, MIDDLE_FIN, FIN_ROUND),
         lambda: ("fill", shaded(DARK_RED, 1.15 - 0.3 * (x - CENTRE_X + 12) / 24))),
        ("body", lambda: body_distance(x, y), lambda: body_colour(x, y)),
        ("nozzle", lambda: polygon_distance(x, y, NOZZLE),
         lambda: ("fill", shaded(METAL, 0.7 + 0.5 * max(0.0, 1 - abs(x - CENTRE_X + 12) / 30)))),
        ("left", lambda: rounded_polygon_distance(x, y, LEFT_FIN, FIN_ROUND),
         lambda: ("fill", fin_colour(x, FIN_RED))),
        ("right", lambda: rounded_polygon_distance(x, y, RIGHT_FIN, FIN_ROUND),
         lambda: ("fill", fin_colour(x, shaded(FIN_RED, 0.85)))),
    )
    for name, distance, fill in layers:
        hit = layer_sample(name, distance(), fill)
        if hit is not None:
            region, colour = hit
            return region, tuple(colour) + (1.0,)
    return None, (0.0, 0.0, 0.0, 0.0)


ROCKET_BOUNDS = (28, 4, 228, 252)


def draw_rocket():
    return render(256, 256, rocket_sample, ROCKET_BOUNDS)


# ---------------------------------------------------------------------------
# Damage: scratches and scorch marks on the rocket

SOOT = (24, 19, 17)
BURN = (96, 52, 24)


def opaque_points(image):
    return [(i, j) for j, row in enumerate(image) for i, px in enumerate(row) if px[3] > 0.9]


def scratch(image, rng, level, points):
    """One scratch: a short anti-aliased line, bare metal or a dark gouge."""
    x0, y0 = rng.choice(points)
    angle = rng.uniform(0, math.pi)
    length = rng.uniform(8, 18 + 3 * level)
    width = rng.uniform(0.8, 1.6 + 0.1 * level)
    dark = rng.random() < 0.15 + 0.05 * level
    colour = (70, 60, 58) if dark else (196, 196, 204)
    x1, y1 = x0 + math.cos(angle) * length, y0 + math.sin(angle) * length
    ex, ey = x1 - x0, y1 - y0
    reach = int(width) + 2
    for j in range(max(0, int(min(y0, y1)) - reach), min(256, int(max(y0, y1)) + reach + 1)):
        for i in range(max(0, int(min(x0, x1)) - reach), min(256, int(max(x0, x1)) + reach + 1)):
            px = image[j][i]
            if px[3] <= 0:
                continue
            cx, cy = i + 0.5 - x0, j + 0.5 - y0
            t = max(0.0, min(1.0, (cx * ex + cy * ey) / (ex * ex + ey * ey)))
            distance = math.hypot(cx - t * ex, cy - t * ey)
            cover = max(0.0, min(1.0, width / 2 + 0.5 - distance))
            if cover > 0:
                px[0:3] = mix(px[0:3], colour, cover * 0.9)


def scorch(image, rng, level, points):
    """Soot blotches over an overall darkening that grows with the level,
    so damage10 is almost wholly black."""
    base = 0.92 * ((level - 1) / 9) ** 1.6
    clean = [[1.0 - base] * 256 for _ in range(256)]   # 1 - soot cover
    for _ in range(2 + 3 * level):
        cx, cy = rng.choice(points)
        radius = rng.uniform(6, 12 + 3 * level)
        strength = rng.uniform(0.35, 0.85)
        reach = int(radius * 2) + 1
        for j in range(max(0, cy - reach), min(256, cy + reach + 1)):
            for i in range(max(0, cx - reach), min(256, cx + reach + 1)):
                d2 = ((i - cx) ** 2 + (j - cy) ** 2) / (radius * radius)
                if d2 < 4:
                    clean[j][i] *= 1 - strength * math.exp(-d2)
    for j, row in enumerate(image):
        for i, px in enumerate(row):
            if px[3] > 0:
                cover = 1 - clean[j][i]
                # Brown at the edge of a burn, black at its heart.
                px[0:3] = mix(px[0:3], mix(BURN, SOOT, min(1.0, cover * 1.4)), cover)


def damaged(rocket, level):
    image = [[list(px) for px in row] for row in rocket]
    rng = random.Random(7919 * level)
    points = opaque_points(image)
    for _ in range(3 + 5 * level):
        scratch(image, rng, level, points)
    scorch(image, rng, level, points)
    return image


# ---------------------------------------------------------------------------
# The other pictures

LAND_DARK = (171, 171, 171)
LAND_LIGHT = (223, 223, 223)


def land_png():
    rows = [bytes(((i // 64) + (j // 64)) % 2 for i in range(640)) for j in range(480)]
    return encode_png(640, 480, PALETTE, rows, [LAND_DARK, LAND_LIGHT])


SHOT = ["MMRRRRMM",
        "MRRWWRRM",
        "RRWWWWRR",
        "RWWWWWWR",
        "RWWWWWWR",
        "RRWWWWRR",
        "MRRWWRRM",
        "MMRRRRMM"]
SHOT_PALETTE = {"M": (0, (255, 0, 255)), "R": (1, (236, 28, 36)), "W": (2, (255, 255, 255))}


def shot_png():
    palette = [colour for _, colour in sorted(SHOT_PALETTE.values())]
    rows = [bytes(SHOT_PALETTE[c][0] for c in line) for line in SHOT]
    return encode_png(8, 8, PALETTE, rows, palette)


BLOCK_W, BLOCK_H = 256, 128
BLOCK_MARGIN = 8
BLOCK_RIM_NEAR = 7      # rim width along the top and left
BLOCK_RIM_FAR = 6       # along the right and bottom
BLOCK_BEVEL = 4
BLOCK_STEPS = (3, 2, 1)  # how far the outermost rows of the rim are cut at each corner
RIM_GREY = (79, 79, 79)
FACE = (186, 184, 184)
BEVEL_LIGHT = (245, 245, 245)
BEVEL_DARK = (146, 144, 144)


def block_pixel(i, j):
    left, top = BLOCK_MARGIN, BLOCK_MARGIN
    right, bottom = BLOCK_W - 1 - BLOCK_MARGIN, BLOCK_H - 1 - BLOCK_MARGIN
    if not (left <= i <= right and top <= j <= bottom):
        return (0, 0, 0, 0)
    # Stepped corners: the outermost rows and columns are cut short.
    from_x = min(i - left, right - i)
    from_y = min(j - top, bottom - j)
    if from_y < len(BLOCK_STEPS) and from_x < BLOCK_STEPS[from_y]:
        return (0, 0, 0, 0)
    face_left, face_top = left + BLOCK_RIM_NEAR, top + BLOCK_RIM_NEAR
    face_right, face_bottom = right - BLOCK_RIM_FAR, bottom - BLOCK_RIM_FAR
    if not (face_left <= i <= face_right and face_top <= j <= face_bottom):
        return RIM_GREY + (255,)
    # The rim's inner corners are stepped by one pixel too.
    if (i in (face_left, face_right)) and (j in (face_top, face_bottom)):
        return RIM_GREY + (255,)
    near = min(i - face_left, j - face_top)       # distance from the top / left edge
    far = min(face_right - i, face_bottom - j)    # from the right / bottom edge
    if near < BLOCK_BEVEL and near <= far:
        # Where both bevels meet (top right, bottom left) the diagonal decides.
        if far < BLOCK_BEVEL and (face_right - i) + (j - face_top) < BLOCK_BEVEL \
                and (face_right - i) < (j - face_top):
            return BEVEL_DARK + (255,)
        if far < BLOCK_BEVEL and (i - face_left) + (face_bottom - j) < BLOCK_BEVEL \
                and (face_bottom - j) < (i - face_left):
            return BEVEL_DARK + (255,)
        return BEVEL_LIGHT + (255,)
    if far < BLOCK_BEVEL:
        return BEVEL_DARK + (255,)
    return FACE + (255,)


def block_png():
    image = [[block_pixel(i, j) for i in range(BLOCK_W)] for j in range(BLOCK_H)]
    return encode_png(BLOCK_W, BLOCK_H, RGBA, rgba_rows(image))


REPAIR_RED = (220, 30, 36)
REPAIR_ARM = 76         # width of each arm of the cross
REPAIR_REACH = 92       # from the centre to the end of an arm


def repair_png():
    rows = []
    for j in range(256):
        row = bytearray()
        for i in range(256):
            dx, dy = abs(i + 0.5 - 128), abs(j + 0.5 - 128)
            in_cross = (dx < REPAIR_ARM / 2 and dy < REPAIR_REACH) or \
                       (dy < REPAIR_ARM / 2 and dx < REPAIR_REACH)
            row += bytes(REPAIR_RED if in_cross else (255, 255, 255))
        rows.append(bytes(row))
    return encode_png(256, 256, RGB, rows)


# ---------------------------------------------------------------------------

def main():
    os.makedirs(GFX_DIR, exist_ok=True)
    rocket = draw_rocket()
    write_png("boing.png", encode_png(256, 256, RGBA, rgba_rows(quantise(rocket))))
    for level in range(1, 11):
        image = damaged(rocket, level)
        write_png(f"damage{level}.png", encode_png(256, 256, RGBA, rgba_rows(quantise(image))))
    write_png("land.png", land_png())
    write_png("shot.png", shot_png())
    write_png("block.png", block_png())
    write_png("repair.png", repair_png())
    return 0


if __name__ == "__main__":
    sys.exit(main())
