#!/usr/bin/env python3
"""Draws the program icon, a file split over a stack of floppy disks, and writes it as
parvolin.ico with a 32x32 and a 16x16 image (32-bit colour with an AND mask). The build uses the
committed .ico; run this script only to change the picture: python3 make_icon.py parvolin.ico"""

import struct
import sys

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


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    images = [(32, image_bytes(draw32())), (16, image_bytes(draw16()))]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(sys.argv[1], "wb") as file:
        file.write(out)


if __name__ == "__main__":
    main()
