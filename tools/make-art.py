#!/usr/bin/env python3
"""Draws the program's icons and button images into OUTDIR, the same bytes on every run;
with --list, prints their names instead.

Each picture is a list of shapes in a unit square, so one motif serves the 16 x 16 and
32 x 32 icons and the 39 x 38 buttons. Colours are indices of the 16-colour system palette.
"""
import math
import struct
import sys
from pathlib import Path

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME, YELLOW, BLUE, \
    FUCHSIA, AQUA, WHITE = range(16)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in < (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def polygon(*pts):
    def inside(x, y):
        hit = False
        for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                hit = not hit
        return hit
    return inside


def segment(ax, ay, bx, by, width):
    def near(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) <= width / 2
    return near


def wedge(cx, cy, r, a0, a1):
    def inside(x, y):
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and a0 <= a <= a1
    return inside


# One motif per picture, the entries' by their catalogue folder: a disc for the program, a flask
# for the science workshop, a grinning face for the second title, a tree with a sun for the
# seasons, a play sign for the demo.
MOTIFS = {
    "program": [
        (circle(.5, .5, .47), GREY), (circle(.5, .5, .44), SILVER),
        (wedge(.5, .5, .44, 200, 250), AQUA), (wedge(.5, .5, .44, 20, 70), YELLOW),
        (wedge(.5, .5, .44, 290, 320), FUCHSIA), (ring(.5, .5, .16, .07), WHITE),
        (circle(.5, .5, .07), None),
    ],
    "Pimlo": [
        (polygon((.38, .06), (.62, .06), (.62, .38), (.92, .9), (.08, .9), (.38, .38)), NAVY),
        (polygon((.42, .1), (.58, .1), (.58, .4), (.85, .85), (.15, .85), (.42, .4)), WHITE),
        (polygon((.3, .58), (.7, .58), (.85, .85), (.15, .85)), LIME),
        (circle(.45, .7, .05), WHITE), (circle(.6, .64, .035), WHITE),
        (rect(.33, .03, .67, .09), NAVY),
    ],
    "Zig2": [
        (circle(.5, .5, .46), OLIVE), (circle(.5, .5, .42), YELLOW),
        (circle(.34, .38, .08), BLACK), (circle(.66, .38, .08), BLACK),
        (circle(.36, .36, .03), WHITE), (circle(.68, .36, .03), WHITE),
        (wedge(.5, .55, .28, 20, 160), RED), (wedge(.5, .55, .2, 20, 160), YELLOW),
        (wedge(.5, .55, .28, 25, 155), RED), (rect(.3, .55, .7, .6), YELLOW),
    ],
    "Nessa": [
        (rect(0, .82, 1, 1), GREEN), (circle(.8, .2, .14), YELLOW),
        (rect(.44, .5, .56, .88), MAROON),
        (wedge(.45, .38, .32, 90, 270), GREEN), (wedge(.45, .38, .32, 270, 360), RED),
        (wedge(.45, .38, .32, 0, 90), RED), (circle(.3, .3, .05), LIME), (circle(.62, .3, .05), YELLOW),
    ],
    "Demo": [
        (circle(.5, .5, .46), NAVY), (circle(.5, .5, .41), BLUE),
        (polygon((.38, .27), (.38, .73), (.75, .5)), WHITE),
    ],
}


def render(motif, width, height, box=None, background=None):
    """Colour index per pixel (None where nothing is drawn), top row first."""
    x0, y0, x1, y1 = box or (0, 0, width, height)
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            colour = background(px, py) if background else None
            if x0 <= px < x1 and y0 <= py < y1:
                u, v = (px + .5 - x0) / (x1 - x0), (py + .5 - y0) / (y1 - y0)
                for inside, c in motif:
                    if inside(u, v):
                        colour = c if c is not None else (background(px, py) if background else None)
            row.append(colour)
        rows.append(row)
    return rows


def pack_rows(rows, bpp, value):
    """Bottom-up rows of `bpp` bits each, padded to 32 bits."""
    out = bytearray()
    for row in reversed(rows):
        bits = 0
        nbits = 0
        line = bytearray()
        for pixel in row:
            bits = (bits << bpp) | value(pixel)
            nbits += bpp
            if nbits == 8:
                line.append(bits)
                bits = nbits = 0
        if nbits:
            line.append(bits << (8 - nbits))
        while len(line) % 4:
            line.append(0)
        out += line
    return bytes(out)


def info_header(width, height, bpp, colours):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, 0, 0, 0, colours, 0)


def palette_bytes(colours):
    return b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in colours)


def luminance(index):
    r, g, b = PALETTE[index]
    return 0.3 * r + 0.59 * g + 0.11 * b


def icon_image(motif, size, bpp):
    rows = render(motif, size, size)
    if bpp == 4:
        xor = pack_rows(rows, 4, lambda p: 0 if p is None else p)
        pal = palette_bytes(PALETTE)
    else:
        xor = pack_rows(rows, 1, lambda p: 0 if p is None else int(luminance(p) >= 128))
        pal = palette_bytes([(0, 0, 0), (255, 255, 255)])
    mask = pack_rows(rows, 1, lambda p: int(p is None))
    return info_header(size, size * 2, bpp, 1 << bpp) + pal + xor + mask


def write_icon(path, motif, images):
    """images: (size, bits per pixel) in file order."""
    blobs = [icon_image(motif, size, bpp) for size, bpp in images]
    offset = 6 + 16 * len(blobs)
    out = bytearray(struct.pack("<HHH", 0, 1, len(blobs)))
    for (size, bpp), blob in zip(images, blobs):
        out += struct.pack("<BBBBHHII", size, size, 1 << bpp, 0, 1, bpp, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    path.write_bytes(bytes(out))


def button_face(width, height, pressed):
    light, dark = (GREY, WHITE) if pressed else (WHITE, GREY)

    def colour(x, y):
        if x == width - 1 or y == height - 1:
            return WHITE if pressed else BLACK
        if x == 0 or y == 0:
            return BLACK if pressed else light
        if x == width - 2 or y == height - 2:
            return dark
        if x == 1 or y == 1:
            return light if pressed else SILVER
        return SILVER
    return colour


def write_button(path, motif, pressed, width=39, height=38):
    # A pressed button shows its picture one pixel down and right inside a sunken frame.
    shift = 1 if pressed else 0
    box = (5 + shift, 4 + shift, width - 5 + shift, height - 5 + shift)
    rows = render(motif, width, height, box, button_face(width, height, pressed))
    bits = pack_rows(rows, 4, lambda p: p)
    info = info_header(width, height, 4, 16) + palette_bytes(PALETTE)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(bits), 0, 0, 14 + len(info))
    path.write_bytes(header + info + bits)


def write_swatch(path, colour, width=8, height=6):
    """A plain image with a white top-left pixel, for telling images and their origin apart."""
    rows = [[WHITE if (x, y) == (0, 0) else colour for x in range(width)] for y in range(height)]
    bits = pack_rows(rows, 4, lambda p: p)
    info = info_header(width, height, 4, 16) + palette_bytes(PALETTE)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(bits), 0, 0, 14 + len(info))
    path.write_bytes(header + info + bits)


# The images of each icon, in file order. An entry's icon is the one the selection shows beside
# its checkbox and the one on the medium beside its program.
ICONS = {
    "program": [(32, 4), (16, 4)],
    "Pimlo": [(32, 4), (16, 4), (32, 1)],
    "Zig2": [(32, 4), (32, 1), (16, 4)],
    "Nessa": [(16, 4), (32, 4)],
    "Demo": [(32, 4), (16, 4)],
}


def pictures():
    """Every file the script draws, by name, with the function that writes it."""
    out = {}
    for name, images in ICONS.items():
        out[f"{name}.ico"] = lambda p, n=name, i=images: write_icon(p, MOTIFS[n], i)
    # Each entry's button images.
    for name in MOTIFS:
        if name == "program":
            continue
        out[f"{name}.bmp"] = lambda p, n=name: write_button(p, MOTIFS[n], pressed=False)
        out[f"{name}-pressed.bmp"] = lambda p, n=name: write_button(p, MOTIFS[n], pressed=True)
    # Swatches for the framework's own tests.
    for i, colour in enumerate((RED, LIME, BLUE, YELLOW)):
        out[f"swatch-{i}.bmp"] = lambda p, c=colour: write_swatch(p, c)
    return out


def main(args):
    # --list: the names only, for the build to know what the script makes.
    if args == ["--list"]:
        print(";".join(pictures()))
        return
    out = Path(args[0])
    out.mkdir(parents=True, exist_ok=True)
    for name, write in pictures().items():
        write(out / name)


if __name__ == "__main__":
    main(sys.argv[1:])
