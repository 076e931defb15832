#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the bundled icons of ui/resources/icons as small PNG files.

The icons stand in when the desktop's icon theme lacks a picture; they are
plain shapes so that they read at 16 pixels. Each is drawn at 16, 32 and 48
pixels ("name.png", "name@2x.png", "name@3x.png"): the shapes are given in
16-pixel units and drawn at the larger scales again, not enlarged, and Qt
picks the file that fits the screen's device-pixel ratio. Run from the
repository root:
    python3 tools/make_icons.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "ui", "resources", "icons")


class Canvas:
    """A picture of w x h units of one pixel at 16 pixels, drawn at `scale`
    pixels per unit."""

    def __init__(self, w, h, scale=1):
        self.s = scale
        self.w, self.h = w * scale, h * scale
        self.px = [[(0, 0, 0, 0)] * self.w for _ in range(self.h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c if len(c) == 4 else c + (255,)

    def fill(self, x0, y0, x1, y1, c):
        """The pixels of the units x0..x1, y0..y1 (inclusive)."""
        s = self.s
        for y in range(int(round(y0 * s)), int(round((y1 + 1) * s))):
            for x in range(int(round(x0 * s)), int(round((x1 + 1) * s))):
                self.put(x, y, c)

    def rect(self, x0, y0, x1, y1, c):
        self.fill(x0, y0, x1, y1, c)

    def frame(self, x0, y0, x1, y1, c):
        self.fill(x0, y0, x1, y0, c)
        self.fill(x0, y1, x1, y1, c)
        self.fill(x0, y0, x0, y1, c)
        self.fill(x1, y0, x1, y1, c)

    def centres(self):
        """Every pixel with its centre in units."""
        for y in range(self.h):
            for x in range(self.w):
                yield x, y, (x + 0.5) / self.s, (y + 0.5) / self.s

    def disc(self, cx, cy, r, c):
        for x, y, ux, uy in self.centres():
            if (ux - cx) ** 2 + (uy - cy) ** 2 <= r * r:
                self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2 * self.s) + 1
        for i in range(n + 1):
            t = i / n
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            if self.s == 1:  # the 16-pixel pictures as they always were
                x, y = round(x), round(y)
            self.fill(x, y, x + width - 1, y + width - 1, c)

    def poly(self, pts, c):
        for x, y, px, py in self.centres():
            inside = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    inside = not inside
                j = i
            if inside:
                self.put(x, y, c)

    def save(self, name):
        raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in self.px)

        def chunk(tag, data):
            return (struct.pack(">I", len(data)) + tag + data +
                    struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

        png = (b"\x89PNG\r\n\x1a\n" +
               chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)) +
               chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png)


BLACK = (40, 40, 40)
YELLOW = (240, 200, 80)
DARKYELLOW = (180, 140, 30)
BLUE = (50, 100, 200)
GREEN = (40, 150, 60)
RED = (200, 50, 50)
GREY = (150, 150, 150)
LIGHT = (225, 225, 225)
WHITE = (255, 255, 255)


def note(c, x, y, col=BLUE):
    c.rect(x + 5, y, x + 6, y + 9, col)
    c.rect(x + 6, y, x + 9, y + 1, col)
    c.disc(x + 3.5, y + 10, 2.6, col)


def folder(c):
    c.rect(1, 3, 6, 4, DARKYELLOW)
    c.rect(1, 5, 14, 13, YELLOW)
    c.frame(1, 5, 14, 13, DARKYELLOW)


def drive(c, stripe):
    c.rect(1, 5, 14, 11, LIGHT)
    c.frame(1, 5, 14, 11, GREY)
    c.rect(3, 8, 8, 8, stripe)
    c.disc(12, 8.5, 1.2, GREEN)


SCALES = ((1, ""), (2, "@2x"), (3, "@3x"))


def scaled(name, suffix):
    base, ext = os.path.splitext(name)
    return base + suffix + ext


def make16(name, draw):
    for scale, suffix in SCALES:
        c = Canvas(16, 16, scale)
        draw(c)
        c.save(scaled(name, suffix))


def icons():
    os.makedirs(OUT, exist_ok=True)
    # 20: the program
    make16("ico20.png", lambda c: (c.disc(8, 8, 7.5, BLUE), note(c, 3, 2, WHITE)))
    # 21: browse for a folder
    make16("ico21.png", lambda c: (folder(c), c.rect(9, 8, 12, 9, BLACK), c.rect(10, 7, 11, 10, BLACK)))
    # 22: about
    make16("ico22.png", lambda c: (c.disc(8, 8, 7, BLUE), c.rect(7, 7, 8, 12, WHITE), c.rect(7, 4, 8, 5, WHITE)))
    # 23-29: folder, up entry, audio file, removable, fixed, CD-ROM, network
    make16("ico23.png", folder)
    make16("ico24.png", lambda c: (folder(c), c.poly([(8, 6), (12, 10), (4, 10)], GREEN), c.rect(7, 10, 9, 12, GREEN)))
    make16("ico25.png", lambda c: (c.rect(2, 1, 13, 14, WHITE), c.frame(2, 1, 13, 14, GREY), note(c, 4, 2)))
    make16("ico26.png", lambda c: (drive(c, GREEN), c.rect(5, 2, 10, 4, GREY)))
    make16("ico27.png", lambda c: drive(c, GREY))

    def cd(c):
        c.disc(8, 8, 7, (200, 200, 215))
        c.disc(8, 8, 6, (225, 230, 245))
        c.disc(8, 8, 2, WHITE)
        c.disc(8, 8, 1, GREY)
    make16("ico28.png", cd)
    make16("ico29.png", lambda c: (drive(c, BLUE), c.rect(7, 12, 8, 14, BLACK), c.rect(2, 14, 13, 14, BLACK)))
    # 40-43: select all, deselect all, all files, execute
    make16("ico40.png", lambda c: c.line(3, 8, 6, 12, GREEN, 2) or c.line(6, 12, 12, 3, GREEN, 2))
    make16("ico41.png", lambda c: c.line(3, 3, 12, 12, RED, 2) or c.line(12, 3, 3, 12, RED, 2))
    make16("ico42.png", lambda c: (c.rect(2, 2, 6, 5, YELLOW), c.rect(4, 6, 4, 12, GREY), c.rect(4, 8, 8, 8, GREY),
                                   c.rect(4, 12, 8, 12, GREY), c.rect(9, 6, 13, 10, YELLOW), c.rect(9, 11, 13, 14, YELLOW)))
    make16("ico43.png", lambda c: c.poly([(4, 2), (13, 8), (4, 14)], GREEN))
    # 44, 45: copy ID3v1 to ID3v2 and back (36 x 11)
    for (name, forward), (scale, suffix) in ((n, sc) for n in (("ico44.png", True), ("ico45.png", False))
                                             for sc in SCALES):
        c = Canvas(36, 11, scale)
        c.rect(1, 1, 10, 9, LIGHT); c.frame(1, 1, 10, 9, GREY)
        c.rect(25, 1, 34, 9, LIGHT); c.frame(25, 1, 34, 9, GREY)
        c.rect(4, 4, 7, 6, BLUE if forward else GREY)
        c.rect(28, 4, 31, 6, GREY if forward else BLUE)
        c.rect(13, 5, 22, 5, BLACK)
        if forward:
            c.poly([(19, 1.5), (23.5, 5.5), (19, 9.5)], BLACK)
        else:
            c.poly([(16, 1.5), (11.5, 5.5), (16, 9.5)], BLACK)
        c.save(scaled(name, suffix))
    # 46-50: apply, tidy, cut line starts, cut line ends, clear
    make16("ico46.png", lambda c: c.poly([(3, 3), (13, 8), (3, 13)], BLUE))
    make16("ico47.png", lambda c: (c.rect(2, 3, 13, 4, BLUE), c.rect(2, 7, 10, 8, BLUE), c.rect(2, 11, 12, 12, BLUE)))
    make16("ico48.png", lambda c: (c.rect(7, 3, 14, 4, BLUE), c.rect(7, 7, 14, 8, BLUE), c.rect(7, 11, 14, 12, BLUE),
                                   c.line(1, 2, 4, 13, RED, 2)))
    make16("ico49.png", lambda c: (c.rect(1, 3, 8, 4, BLUE), c.rect(1, 7, 8, 8, BLUE), c.rect(1, 11, 8, 12, BLUE),
                                   c.line(11, 2, 14, 13, RED, 2)))
    make16("ico50.png", lambda c: (c.rect(3, 2, 12, 14, WHITE), c.frame(3, 2, 12, 14, GREY),
                                   c.line(4, 4, 11, 12, RED, 2), c.line(11, 4, 4, 12, RED, 2)))
    # the program's icon for the desktop's menus, 48 x 48
    c = Canvas(48, 48)
    c.disc(24, 24, 22, BLUE)
    c.rect(25, 9, 28, 32, WHITE)
    c.rect(28, 9, 36, 13, WHITE)
    c.disc(20, 33, 7, WHITE)
    c.save("vorel48.png")


if __name__ == "__main__":
    icons()
