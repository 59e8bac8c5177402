#!/usr/bin/env python3
"""Draws the program icon, a file split over a stack of floppy disks, and writes it as
parvolin.ico with a 32x32 and a 16x16 image (32-bit colour with an AND mask), and as the desktop's
icons in a hicolor theme directory: a scalable SVG of the same picture in smooth shapes, and PNG
images of 24 to 256 pixels rendered from it with rsvg-convert (Debian's librsvg2-bin); the 16-pixel
PNG is the small cell drawing, which stays sharp at that size. The build and the install use the
committed files; run this script only to change the picture, from the top of the project:

    python3 res/make_icon.py res/parvolin.ico dist/icons/hicolor"""

import os
import struct
import subprocess
import sys
import zlib

CLEAR = None
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
LIGHT = (192, 192, 192)
NAVY = (0, 0, 128)
BLUE = (0, 64, 192)
TEAL = (0, 128, 128)
RED = (192, 0, 0)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [[CLEAR] * size for _ in range(size)]

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(max(y0, 0), min(y1, self.size - 1) + 1):
            for x in range(max(x0, 0), min(x1, self.size - 1) + 1):
                self.pixels[y][x] = colour

    def frame(self, x0, y0, x1, y1, colour):
        self.fill(x0, y0, x1, y0, colour)
        self.fill(x0, y1, x1, y1, colour)
        self.fill(x0, y0, x0, y1, colour)
        self.fill(x1, y0, x1, y1, colour)

    def box(self, x0, y0, x1, y1, inside, edge=BLACK):
        self.fill(x0, y0, x1, y1, inside)
        self.frame(x0, y0, x1, y1, edge)


def floppy(canvas, x, y, size, body):
    """A floppy disk whose top-left corner is at x, y: body, metal shutter and paper label."""
    last = size - 1
    canvas.box(x, y, x + last, y + last, body)
    shutter = max(size // 3, 2)
    canvas.fill(x + shutter, y + 1, x + last - shutter, y + size // 3, LIGHT)
    canvas.fill(x + last - shutter - 1, y + 1, x + last - shutter - 1, y + size // 3, GREY)
    canvas.fill(x + 2, y + size // 2 + 1, x + last - 2, y + last - 1, WHITE)


def document(canvas, x0, y0, x1, y1, fold):
    """A page with a folded corner and a few lines of text."""
    canvas.box(x0, y0, x1, y1, WHITE)
    for step in range(fold + 1):
        canvas.fill(x1 - fold + step, y0, x1, y0 + step - 1, CLEAR)
    canvas.fill(x1 - fold, y0, x1 - fold, y0 + fold, BLACK)
    canvas.fill(x1 - fold, y0 + fold, x1, y0 + fold, BLACK)
    for step in range(fold + 1):
        canvas.pixels[y0 + step][x1 - fold + step] = BLACK
    for line in range(y0 + fold + 2, y1 - 1, 2):
        canvas.fill(x0 + 2, line, x1 - 2, line, GREY)


def draw32():
    canvas = Canvas(32)
    document(canvas, 1, 1, 14, 18, 4)
    # The cut through the page.
    for x in range(0, 16, 2):
        canvas.pixels[10][x] = RED
    floppy(canvas, 17, 3, 13, TEAL)
    floppy(canvas, 12, 11, 13, BLUE)
    floppy(canvas, 7, 19, 13, NAVY)
    return canvas


def draw16():
    canvas = Canvas(16)
    document(canvas, 0, 0, 7, 11, 2)
    for x in range(0, 8, 2):
        canvas.pixels[6][x] = RED
    floppy(canvas, 9, 0, 7, TEAL)
    floppy(canvas, 6, 4, 7, BLUE)
    floppy(canvas, 3, 9, 7, NAVY)
    return canvas


def image_bytes(canvas):
    """One icon image: a bitmap header of double height, the colour rows and the AND mask rows,
    both bottom-up."""
    size = canvas.size
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    mask_row_bytes = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        row_mask = bytearray(mask_row_bytes)
        for x in range(size):
            pixel = canvas.pixels[y][x]
            if pixel is None:
                colour += bytes((0, 0, 0, 0))
                row_mask[x // 8] |= 0x80 >> (x % 8)
            else:
                red, green, blue = pixel
                colour += bytes((blue, green, red, 255))
        mask += row_mask
    return header + bytes(colour) + bytes(mask)


def ico_bytes():
    images = [(32, image_bytes(draw32())), (16, image_bytes(draw16()))]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return bytes(out)


def resample(canvas, size):
    """The drawing at size pixels: each pixel the average of the drawing's cells under it, weighted
    by the area they cover, with colours weighted by their opacity. A whole multiple of the
    drawing's size gives crisp, evenly enlarged cells; other sizes soften the edges."""
    scale = canvas.size / size
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            red = green = blue = alpha = 0.0
            top, left = y * scale, x * scale
            for cy in range(int(top), min(int(-(-(top + scale) // 1)), canvas.size)):
                height = min(cy + 1, top + scale) - max(cy, top)
                for cx in range(int(left), min(int(-(-(left + scale) // 1)), canvas.size)):
                    width = min(cx + 1, left + scale) - max(cx, left)
                    pixel = canvas.pixels[cy][cx]
                    if pixel is not None and width > 0 and height > 0:
                        weight = width * height
                        red += pixel[0] * weight
                        green += pixel[1] * weight
                        blue += pixel[2] * weight
                        alpha += weight
            coverage = alpha / (scale * scale)
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(red / alpha), round(green / alpha), round(blue / alpha), round(255 * coverage)))
        rows.append(row)
    return rows


def png_bytes(rows):
    """An 8-bit RGBA PNG image of the rows, compressed the same way every time."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    size = len(rows)
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def colour(rgb):
    return "#%02x%02x%02x" % rgb


def svg_floppy(x, y, body):
    """A floppy disk of 13 units whose top-left corner is at x, y, as draw32 places them."""
    return [
        f'<rect x="{x + 0.5}" y="{y + 0.5}" width="12" height="12" rx="1" fill="{colour(body)}" '
        f'stroke="#000000"/>',
        f'<rect x="{x + 4}" y="{y + 1}" width="5" height="4" fill="{colour(LIGHT)}"/>',
        f'<rect x="{x + 6.5}" y="{y + 1.6}" width="1.2" height="2.8" fill="{colour(GREY)}"/>',
        f'<rect x="{x + 2.5}" y="{y + 7}" width="8" height="4.8" rx="0.4" fill="{colour(WHITE)}"/>',
    ]


def svg_text():
    """The picture of draw32 in smooth shapes on the same 32-unit grid: the page with its folded
    corner and lines, the cut through it, and the three floppies."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">',
             '<path d="M1.5 1.5H10.5L14.5 5.5V18.5H1.5Z" fill="#ffffff" stroke="#000000" '
             'stroke-linejoin="round"/>',
             '<path d="M10.5 1.5V5.5H14.5" fill="none" stroke="#000000" stroke-linejoin="round"/>',
             f'<path d="M3.5 7.5H12.5M3.5 13.5H12.5M3.5 15.5H12.5" stroke="{colour(GREY)}"/>',
             f'<path d="M0 10.5H16" stroke="{colour(RED)}" stroke-width="1.2" stroke-dasharray="1.2 0.8"/>']
    lines += svg_floppy(17, 3, TEAL) + svg_floppy(12, 11, BLUE) + svg_floppy(7, 19, NAVY)
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def rendered_png(svg_path, size):
    return subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size), svg_path],
                          check=True, capture_output=True).stdout


# The sizes of the desktop's icons; the small cell drawing serves the smallest, the scalable
# drawing the rest.
THEME_SIZES = (16, 24, 32, 48, 64, 128, 256)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_icon.py OUTPUT.ico THEME_DIRECTORY")
    ico_path, theme = sys.argv[1], sys.argv[2]
    write(ico_path, ico_bytes())
    svg_path = os.path.join(theme, "scalable", "apps", "parvolin.svg")
    write(svg_path, svg_text().encode("ascii"))
    for size in THEME_SIZES:
        png = png_bytes(resample(draw16(), size)) if size < 24 else rendered_png(svg_path, size)
        write(os.path.join(theme, f"{size}x{size}", "apps", "parvolin.png"), png)


if __name__ == "__main__":
    main()
