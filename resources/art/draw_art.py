#!/usr/bin/env python3
"""Draws Orvel's bitmaps, icon and cursors from simple shapes.

Run from the repository root: python3 resources/art/draw_art.py
It rewrites resources/orvel_*.bmp, orvel.ico and orvel_*.cur; the output is
the same on every run.
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

MASK = (0xC0, 0xC0, 0xC0)  # transparent colour of the toolbar and arrow strips


class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c, ring=None):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r + r:
                    edge = d > (r - 1) * (r - 1) + (r - 1)
                    self.put(x, y, ring if (ring and edge) else c)

    def glyph(self, x, y, rows, c):
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch == "#":
                    self.put(x + i, y + j, c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                self.put(ox + x, oy + y, other.px[y][x])


def bmp24(canvas):
    row = (canvas.w * 3 + 3) & ~3
    data = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        line = bytearray()
        for (r, g, b) in canvas.px[y]:
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    header = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54) + header + data


# ---- toolbar images, 17 x 17 each -------------------------------------------
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GRAY = (128, 128, 128)
DARK = (64, 64, 64)
PAPER = (255, 255, 240)
FOLDER = (232, 192, 64)
FOLDER_DARK = (160, 120, 24)
BLUE = (32, 72, 192)
LIGHT_BLUE = (120, 168, 240)
GREEN = (24, 144, 48)
RED = (200, 32, 32)
BROWN = (150, 100, 40)
BOX = (208, 160, 96)


def page(c, x0=3, y0=1, x1=12, y1=15, fill=PAPER):
    c.fill(x0, y0, x1, y1, fill)
    c.frame(x0, y0, x1, y1, DARK)
    # folded corner
    c.fill(x1 - 2, y0, x1, y0 + 2, MASK)
    c.line(x1 - 3, y0, x1, y0 + 3, DARK)
    c.line(x1 - 3, y0, x1 - 3, y0 + 3, DARK)
    c.line(x1 - 3, y0 + 3, x1, y0 + 3, DARK)


def archive_box(c, x0, y0, x1, y1):
    c.fill(x0, y0, x1, y1, BOX)
    c.frame(x0, y0, x1, y1, BROWN)
    c.line(x0, y0 + 2, x1, y0 + 2, BROWN)
    c.fill((x0 + x1) // 2 - 1, y0 + 3, (x0 + x1) // 2 + 1, y0 + 4, DARK)


def arrow_down(c, cx, y0, y1, col):
    c.fill(cx - 1, y0, cx + 1, y1 - 3, col)
    for i in range(4):
        c.line(cx - 3 + i, y1 - 3 + i, cx + 3 - i, y1 - 3 + i, col)


def img_new(c):
    page(c)
    c.line(6, 8, 10, 8, BLUE)
    c.line(8, 6, 8, 10, BLUE)
    c.put(7, 7, BLUE), c.put(9, 9, BLUE), c.put(7, 9, BLUE), c.put(9, 7, BLUE)


def img_open(c):
    c.fill(1, 4, 6, 5, FOLDER)
    c.frame(1, 4, 6, 5, FOLDER_DARK)
    c.fill(1, 6, 13, 14, FOLDER)
    c.frame(1, 6, 13, 14, FOLDER_DARK)
    # opened front flap
    for i in range(6):
        c.line(3 + i // 2, 9 + i, 15 - i // 3, 9 + i, (248, 216, 120))
    c.line(3, 9, 15, 9, FOLDER_DARK)
    c.line(15, 9, 13, 14, FOLDER_DARK)


def img_save(c):
    c.fill(2, 2, 14, 14, BLUE)
    c.frame(2, 2, 14, 14, DARK)
    c.fill(5, 2, 11, 7, WHITE)
    c.frame(5, 2, 11, 7, DARK)
    c.fill(9, 3, 10, 6, DARK)
    c.fill(5, 10, 11, 14, LIGHT_BLUE)
    c.frame(5, 10, 11, 14, DARK)


def img_view(c):
    page(c, 1, 1, 10, 14)
    c.disc(10, 9, 4, WHITE, DARK)
    c.line(13, 12, 16, 15, DARK)
    c.line(12, 12, 15, 15, DARK)
    c.line(13, 13, 16, 16, BROWN)


def img_edit(c):
    page(c, 1, 1, 10, 15)
    for i in range(9):
        c.put(5 + i, 13 - i, DARK)
        c.put(6 + i, 13 - i, FOLDER)
        c.put(6 + i, 14 - i, DARK)
    c.put(4, 14, BLACK)
    c.put(5, 14, BLACK)
    c.fill(14, 3, 15, 4, RED)


def img_melt(c):
    archive_box(c, 1, 9, 15, 15)
    # an arrow leaving the box
    c.fill(7, 3, 9, 8, GREEN)
    for i in range(4):
        c.line(5 + i, 3 - i, 11 - i, 3 - i, GREEN)


def img_add(c):
    archive_box(c, 1, 9, 15, 15)
    arrow_down(c, 8, 0, 9, BLUE)


def img_del(c):
    page(c, 1, 1, 10, 15)
    for d in (-1, 0, 1):
        c.line(7 + d, 6, 15 + d, 14, RED)
        c.line(15 + d, 6, 7 + d, 14, RED)


def img_exit(c):
    c.fill(3, 1, 11, 15, BROWN)
    c.frame(3, 1, 11, 15, DARK)
    c.fill(5, 3, 9, 15, BLACK)
    c.fill(9, 7, 15, 9, GREEN)
    c.line(13, 5, 16, 8, GREEN)
    c.line(13, 11, 16, 8, GREEN)
    c.line(13, 6, 15, 8, GREEN)
    c.line(13, 10, 15, 8, GREEN)


LETTER_A = ["..#..", ".#.#.", "#...#", "#####", "#...#", "#...#"]
LETTER_Z = ["#####", "...#.", "..#..", ".#...", "#....", "#####"]
LETTER_X = ["#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"]


def sort_arrow(c, col=DARK):
    c.fill(13, 2, 13, 12, col)
    for i in range(3):
        c.line(13 - 3 + i, 12 + i, 13 + 3 - i, 12 + i, col)


def img_sort_name(c):
    c.glyph(2, 1, LETTER_A, BLUE)
    c.glyph(2, 9, LETTER_Z, BLUE)
    sort_arrow(c)


def img_sort_ext(c):
    c.fill(1, 6, 2, 7, BLACK)
    c.glyph(4, 2, LETTER_A, GREEN)
    c.glyph(4, 9, LETTER_X[:5] + ["#...#"], GREEN)
    sort_arrow(c)


def img_sort_time(c):
    c.disc(7, 8, 6, WHITE, DARK)
    c.line(7, 8, 7, 4, BLACK)
    c.line(7, 8, 10, 8, BLACK)
    c.put(7, 2, DARK), c.put(13, 8, DARK), c.put(1, 8, DARK), c.put(7, 14, DARK)
    c.fill(14, 1, 16, 3, RED)


TOOLBAR = [img_new, img_open, img_save, img_view, img_edit, img_melt, img_add, img_del, img_exit,
           img_sort_name, img_sort_ext, img_sort_time]


def soften(col):
    # The XP-style strip: lighter, warmer faces with the same outlines.
    if col in (MASK, BLACK, DARK):
        return col
    return tuple(min(255, v + (255 - v) // 4) for v in col)


def toolbar_strip(xp):
    strip = Canvas(17 * len(TOOLBAR), 17, MASK)
    for i, draw in enumerate(TOOLBAR):
        cell = Canvas(17, 17, MASK)
        draw(cell)
        if xp:
            shadowed = Canvas(17, 17, MASK)
            for y in range(17):
                for x in range(17):
                    if cell.px[y][x] != MASK and x + 1 < 17 and y + 1 < 17:
                        shadowed.put(x + 1, y + 1, (160, 160, 160))
            for y in range(17):
                for x in range(17):
                    if cell.px[y][x] != MASK:
                        shadowed.put(x, y, soften(cell.px[y][x]))
            cell = shadowed
        strip.blit(cell, 17 * i, 0)
    return strip


def sort_arrows():
    # Images 0/1: up and down for size, time stamp and extension; 2/3 the same
    # with a bar for the name key.
    strip = Canvas(40, 10, MASK)
    for k in range(4):
        ox = 10 * k
        up = k % 2 == 0
        for i in range(4):
            y = 2 + i if up else 7 - i
            strip.line(ox + 4 - i, y, ox + 5 + i, y, GRAY if k < 2 else BLACK)
        if k >= 2:
            strip.line(ox + 1, 9 if up else 0, ox + 8, 9 if up else 0, BLACK)
    return strip


# ---- icon and cursors -------------------------------------------------------
def draw_program_icon(size):
    c = Canvas(size, size, None)
    s = size / 32.0

    def S(v):
        return int(round(v * s))

    # an archive box with a green band and a page leaving it
    c.fill(S(3), S(13), S(28), S(29), BOX)
    c.frame(S(3), S(13), S(28), S(29), BROWN)
    c.fill(S(3), S(17), S(28), S(19), GREEN)
    c.fill(S(9), S(2), S(22), S(15), PAPER)
    c.frame(S(9), S(2), S(22), S(15), DARK)
    for y in (5, 8, 11):
        c.line(S(11), S(y), S(20), S(y), BLUE)
    c.fill(S(13), S(22), S(18), S(25), DARK)
    return c


def ico_file(canvases):
    images = []
    for c in canvases:
        xor = bytearray()
        for y in range(c.h - 1, -1, -1):
            for x in range(c.w):
                p = c.px[y][x]
                xor += bytes((p[2], p[1], p[0], 255)) if p else b"\0\0\0\0"
        mask_row = ((c.w + 31) // 32) * 4
        mask = bytearray()
        for y in range(c.h - 1, -1, -1):
            bits = bytearray(mask_row)
            for x in range(c.w):
                if c.px[y][x] is None:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        header = struct.pack("<IiiHHIIiiII", 40, c.w, c.h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append((c.w, c.h, header + xor + mask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for w, h, data in images:
        out += struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    return out


def cur_file(rows, hotspot):
    # rows: 32 strings of 32 characters: '#' black, 'o' white, '.' transparent.
    xor = bytearray()
    andm = bytearray()
    for y in range(31, -1, -1):
        xb, ab = bytearray(4), bytearray(4)
        row = rows[y] if y < len(rows) else ""
        for x in range(32):
            ch = row[x] if x < len(row) else "."
            if ch == "o":
                xb[x // 8] |= 0x80 >> (x % 8)
            elif ch == ".":
                ab[x // 8] |= 0x80 >> (x % 8)
        xor += xb
        andm += ab
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    palette = b"\0\0\0\0\xff\xff\xff\0"
    data = header + palette + xor + andm
    return struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 32, 32, 2, 0, hotspot[0], hotspot[1],
                                                       len(data), 22) + data


ARROW = [
    "#",
    "##",
    "#o#",
    "#oo#",
    "#ooo#",
    "#oooo#",
    "#ooooo#",
    "#oooooo#",
    "#ooooooo#",
    "#oooooooo#",
    "#ooooo#####",
    "#oo#oo#",
    "#o# #oo#",
    "##  #oo#",
    "#    #oo#",
    "     #oo#",
    "      ##",
]


def with_overlay(base, overlay, ox, oy):
    rows = [list((r + "." * 32)[:32].replace(" ", ".")) for r in base] + [list("." * 32)] * (32 - len(base))
    rows = [list(r) for r in rows]
    for j, r in enumerate(overlay):
        for i, ch in enumerate(r):
            if ch != "." and 0 <= oy + j < 32 and 0 <= ox + i < 32:
                rows[oy + j][ox + i] = ch
    return ["".join(r) for r in rows]


ONE_PAGE = [
    "#########",
    "#ooooooo#",
    "#o#####o#",
    "#ooooooo#",
    "#o#####o#",
    "#ooooooo#",
    "#o####oo#",
    "#ooooooo#",
    "#########",
]

TWO_PAGES = [
    "...#########",
    "...#ooooooo#",
    "#########oo#",
    "#ooooooo#oo#",
    "#o#####o#oo#",
    "#ooooooo#oo#",
    "#o#####o#oo#",
    "#ooooooo#oo#",
    "#o####oo###",
    "#ooooooo#",
    "#########",
]

NO_ENTRY = [
    "....######....",
    "..##oooooo##..",
    ".#oo######oo#.",
    ".#o##....##o#.",
    "#o#o##.....#o#",
    "#o#.o##....#o#",
    "#o#..o##...#o#",
    "#o#...o##..#o#",
    "#o#....o##.#o#",
    "#o#.....o###o#",
    ".#o##....##o#.",
    ".#oo######oo#.",
    "..##oooooo##..",
    "....######....",
]

BOX_MARK = [
    "##########",
    "#oooooooo#",
    "##########",
    "#oooooooo#",
    "#ooo##ooo#",
    "#oooooooo#",
    "##########",
]


def main():
    files = {
        "orvel_tbutton.bmp": bmp24(toolbar_strip(False)),
        "orvel_xtbutton.bmp": bmp24(toolbar_strip(True)),
        "orvel_starrow.bmp": bmp24(sort_arrows()),
        "orvel.ico": ico_file([draw_program_icon(32), draw_program_icon(16)]),
        "orvel_main.cur": cur_file(with_overlay(ARROW, BOX_MARK, 12, 18), (0, 0)),
        "orvel_drop_single.cur": cur_file(with_overlay(ARROW, ONE_PAGE, 12, 17), (0, 0)),
        "orvel_drop_multiple.cur": cur_file(with_overlay(ARROW, TWO_PAGES, 12, 16), (0, 0)),
        "orvel_drop_notallowed.cur": cur_file(with_overlay(ARROW, NO_ENTRY, 12, 16), (0, 0)),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
