# screen.py -- reads what a grab of the game (binary PPM) shows: the text lines, the wall's rows, the rocket.
#
# Run as a server: one request a line on stdin, one answer a line on stdout,
# so the interpreter starts once a run. "look WINDOW" grabs the window (an X
# id) and answers, tab-separated:
# grab width and height, the state line, the score line, the level line, the
# controller line, the banner, the wall's rows, the rocket's centre x and y
# ("-" when none shows), whether the bars beside the virtual screen are
# black, and the largest patch of block well below the wall (a falling block). Text is read cell by cell against the game's own font, taken from
# its source, so no picture of a known state is needed. "save FILE" writes
# the last grab as PPM; given PPM files as arguments it reads those instead.
import ctypes
import ctypes.util
import os
import re
import sys

FONT_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                           "src", "platform", "font.cpp")
VIRTUAL_W, VIRTUAL_H = 640, 480
BANNERS = [
    "G A M E   O V E R   --   C L I C K   M O U S E",
    "W E L L   D O N E   --   C L I C K   M O U S E",
    "P A U S E D   --   H I T   [P]   O R   C L I C K   M O U S E",
    "G A M E   O V E R",
]


def load_glyphs():
    """Code -> its 128 font pixels as bits, row by row from the top left,
    from the bands of the font's source."""
    with open(FONT_SOURCE) as f:
        bands = re.findall(r'R"\((.*?)\)"', f.read(), re.S)
    glyphs, code = {}, 32
    for band in bands:
        lines = [line.split() for line in band.strip().splitlines()]
        for i in range(len(lines[0])):
            glyphs[chr(code)] = int("".join(line[i] for line in lines).replace("#", "1").replace(".", "0"), 2)
            code += 1
    return glyphs


GLYPHS = load_glyphs()


def read_ppm(path):
    """Width, height and RGB bytes of a binary PPM file."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maxval
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    return int(fields[1]), int(fields[2]), data[pos + 1:]


class Grab:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels  # RGB, 3 bytes a pixel
        # The virtual screen is scaled to fit and centred, with black bars.
        self.unit = min(self.width / VIRTUAL_W, self.height / VIRTUAL_H)
        self.left = (self.width - VIRTUAL_W * self.unit) / 2
        self.top = (self.height - VIRTUAL_H * self.unit) / 2

    @staticmethod
    def from_ppm(path):
        return Grab(*read_ppm(path))

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + bytes(self.pixels))

    def rgb(self, px, py):
        i = (py * self.width + px) * 3
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]

    def at(self, x, y):
        """The pixel under the virtual point (x, y)."""
        px = min(self.width - 1, max(0, int(self.left + x * self.unit)))
        py = min(self.height - 1, max(0, int(self.top + y * self.unit)))
        return self.rgb(px, py)


class XImage(ctypes.Structure):  # the leading fields of Xlib's XImage
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """Grabs windows straight from the X server: ImageMagick's import takes
    about a second for a full screen under load, this a few milliseconds."""

    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
            [ctypes.c_void_p] * 7
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise OSError("cannot open the X display")
        # A window changing size or not yet mapped makes XGetImage fail with
        # an X error, which by default ends the program: count it instead.
        self.errors = 0
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.handler = handler_type(self.on_error)
        self.x.XSetErrorHandler(self.handler)

    def on_error(self, display, event):
        self.errors += 1
        return 0

    def grab(self, window):
        root, wx, wy = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        self.errors = 0
        if not self.x.XGetGeometry(self.display, window, ctypes.byref(root), ctypes.byref(wx),
                                   ctypes.byref(wy), ctypes.byref(w), ctypes.byref(h),
                                   ctypes.byref(border), ctypes.byref(depth)):
            raise OSError("no such window")
        ZPIXMAP, ALL_PLANES = 2, 0xFFFFFFFF
        image = self.x.XGetImage(self.display, window, 0, 0, w.value, h.value, ALL_PLANES, ZPIXMAP)
        self.x.XSync(self.display, 0)
        if not image or self.errors:
            raise OSError("the window cannot be grabbed")
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or im.byte_order != 0:
                raise OSError(f"unexpected pixel layout: {im.bits_per_pixel} bits a pixel")
            size = im.bytes_per_line * im.height
            raw = ctypes.string_at(im.data, size)
            if im.bytes_per_line != 4 * im.width:
                raw = b"".join(raw[r * im.bytes_per_line:r * im.bytes_per_line + 4 * im.width]
                               for r in range(im.height))
            rgb = bytearray(3 * im.width * im.height)
            rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]  # from B, G, R, pad
            grab = Grab(im.width, im.height, bytes(rgb))
        finally:
            self.x.XFree(im.data)
            self.x.XFree(image)
        return grab


def is_white(c):  # the text's full colour; the block picture is at most 245 bright
    return min(c) >= 250


def read_cell(grab, x, y):
    """The glyph drawn with its top-left corner at (x, y), '?' if none fits.
    Each font pixel is looked at in its middle; a lit one must be white, and
    a few stray white pixels around it (particles, the cross) are let pass."""
    lit = 0
    for gy in range(16):
        for gx in range(8):
            lit = lit << 1 | is_white(grab.at(x + gx + 0.5, y + gy + 0.5))
    best, best_cost = "?", None
    for ch, bits in GLYPHS.items():
        missing = bin(bits & ~lit).count("1")
        extra = bin(lit & ~bits).count("1")
        cost = 3 * missing + extra
        if missing <= 1 and extra <= 3 and (best_cost is None or cost < best_cost):
            best, best_cost = ch, cost
    return best


def read_line(grab, x, y, cells):
    return "".join(read_cell(grab, x + 8 * i, y) for i in range(cells)).rstrip(" ?")


def read_banner(grab):
    """Whichever banner is drawn centred at y 240, or "". Up to two of its
    cells may be hidden (the cursor cross, a particle)."""
    for text in BANNERS:
        x = 320 - 4 * len(text)
        cells = [read_cell(grab, x + 8 * i, 240) for i in range(len(text))]
        hidden = sum(1 for c in cells if c == "?")
        if hidden <= 2 and all(c in (t, "?") for c, t in zip(cells, text)) and \
                read_cell(grab, x - 8, 240) in " ?":
            return text
    return ""


def is_block(c):  # a tinted block: light, not blue like the backdrop, not white text
    return min(c) > 60 and max(c) - min(c) < 110 and not is_white(c) and c[0] > c[2] - 20


# Where the wall's rows are looked at: 10 units into a block and 3 down, a
# point of the block's picture at about 186, 184, 184, which each channel of
# a block's tint (127 to 255, or white) scales to 90 to 186. The backdrop's
# red stays under 70, and text is white.
WALL_SAMPLE = (10, 3)


def is_wall_block(c):
    return all(80 <= v <= 200 for v in c)


def wall_rows(grab):
    """Rows of the wall from the top down: a row shows when a mirrored pair of
    slots holds two blocks of one colour, whatever the colour. Looked at in
    the upper part of each block, above where the state line's letters come
    in the second row."""
    rows = 0
    for row in range(30):
        y = 16 * row + WALL_SAMPLE[1]
        found = False
        for pair in range(10):
            x = 32 * pair + WALL_SAMPLE[0]
            left, right = grab.at(x, y), grab.at(640 - 32 * (pair + 1) + WALL_SAMPLE[0], y)
            if is_wall_block(left) and is_wall_block(right) and \
                    max(abs(a - b) for a, b in zip(left, right)) < 24:
                found = True
                break
        if not found:
            break
        rows += 1
    return rows


def largest_falling_block(grab):
    """The biggest patch of block pixels well below the wall (y 150 to 330),
    in points 2 units apart: a block of 32 by 16 units, at any angle, is
    about 128 of them, so 80 or more is a block falling there."""
    step = 2
    cells = {(x, y) for y in range(150, 330, step) for x in range(0, 640, step)
             if is_block(grab.at(x, y))}
    best = 0
    while cells:
        stack, size = [cells.pop()], 0
        while stack:
            x, y = stack.pop()
            size += 1
            for n in ((x + step, y), (x - step, y), (x, y + step), (x, y - step)):
                if n in cells:
                    cells.remove(n)
                    stack.append(n)
        best = max(best, size)
    return best


def find_rocket(grab):
    """The centre, in units, of the box 24 by 40 units with the most of the
    rocket's red (checks and fins: red above 150, green and blue below 60)
    in it, if it holds as much as a rocket does; exhaust and particles have
    far less red in one place."""
    step = 2  # units between the points looked at
    cols, rows = VIRTUAL_W // step, VIRTUAL_H // step
    pxs = [int(grab.left + cx * step * grab.unit) for cx in range(cols)]
    pix, width = grab.pixels, grab.width
    red = []
    for cy in range(rows):
        base = int(grab.top + cy * step * grab.unit) * width
        red.append([pix[3 * (base + px)] > 150 and pix[3 * (base + px) + 1] < 60 and
                    pix[3 * (base + px) + 2] < 60 for px in pxs])
    # Sums over boxes of 12 by 20 points through a table of running sums.
    table = [[0] * (cols + 1) for _ in range(rows + 1)]
    for cy in range(rows):
        run = 0
        for cx in range(cols):
            run += red[cy][cx]
            table[cy + 1][cx + 1] = table[cy][cx + 1] + run
    bw, bh = 12, 20
    best, best_n = None, 0
    for cy in range(rows - bh + 1):
        for cx in range(cols - bw + 1):
            n = table[cy + bh][cx + bw] - table[cy][cx + bw] - table[cy + bh][cx] + table[cy][cx]
            if n > best_n:
                best, best_n = (cx, cy), n
    if best_n < 38:  # a rocket at rest shows 45 or so; a column of falling shots 32
        return None
    points = [(cx, cy) for cy in range(best[1], best[1] + bh) for cx in range(best[0], best[0] + bw)
              if red[cy][cx]]
    return (step * sum(p[0] for p in points) / len(points), step * sum(p[1] for p in points) / len(points))


def bars_black(grab):
    """Every pixel sampled left and right of (or above and below) the virtual
    screen is black; true when there are no bars."""
    left, top = int(grab.left), int(grab.top)
    samples = []
    for py in range(0, grab.height, 7):
        samples += [grab.rgb(px, py) for px in range(0, left - 1, 5)]
        samples += [grab.rgb(px, py) for px in range(grab.width - left + 1, grab.width, 5)]
    for px in range(0, grab.width, 7):
        samples += [grab.rgb(px, py) for py in range(0, top - 1, 5)]
        samples += [grab.rgb(px, py) for py in range(grab.height - top + 1, grab.height, 5)]
    return all(max(c) < 8 for c in samples)


def look(grab):
    rocket = find_rocket(grab)
    fields = [
        str(grab.width), str(grab.height),
        read_line(grab, 20, 20, 60),
        read_line(grab, 20, 360, 40),
        read_line(grab, 20, 380, 20),
        read_line(grab, 20, 460, 30),
        read_banner(grab),
        str(wall_rows(grab)),
        f"{rocket[0]:.0f}" if rocket else "-",
        f"{rocket[1]:.0f}" if rocket else "-",
        "black" if bars_black(grab) else "lit",
        str(largest_falling_block(grab)),
    ]
    return "\t".join(f if f else "-" for f in fields)


if __name__ == "__main__":
    if len(sys.argv) > 1:  # by hand: the answer for each PPM file named
        for name in sys.argv[1:]:
            print(name, look(Grab.from_ppm(name)).replace("\t", " | "))
        sys.exit(0)
    screen, last = Screen(), None
    for line in sys.stdin:
        command, _, argument = line.strip().partition(" ")
        try:
            if command == "look":  # a window id
                last = screen.grab(int(argument, 0))
                answer = look(last)
            elif command == "save" and last:  # the last grab, to a PPM file
                last.save_ppm(argument)
                answer = "saved"
            else:
                answer = "error\tunknown request " + command
        except (OSError, AssertionError, IndexError, ValueError) as error:
            answer = f"error\t{error}"
        print(answer, flush=True)
