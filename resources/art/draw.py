#!/usr/bin/env python3
"""Draws the suite's icons, bitmaps and cursor as PNG files beside this script.

Standard library only (zlib, struct), so the pictures can be redrawn on any build machine.
Flat colours and hard edges on purpose: the pictures end up in 8-bit image lists and
masked bitmaps, where anti-aliased edges would leave fringes of the mask colour.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CLEAR = (0, 0, 0, 0)
WHITE, BLACK = (255, 255, 255, 255), (0, 0, 0, 255)
MAGENTA = (255, 0, 255, 255)
GREY, DARK, LIGHT = (128, 128, 128, 255), (64, 64, 64, 255), (192, 192, 192, 255)
NAVY, BLUE, SKY = (0, 0, 128, 255), (0, 64, 192, 255), (96, 160, 240, 255)
GREEN, LIME = (0, 128, 0, 255), (0, 200, 0, 255)
RED, GOLD = (200, 0, 0, 255), (240, 200, 0, 255)


class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def dot(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # inclusive corners
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c), self.line(x1, y0, x1, y1, c)
        self.line(x1, y1, x0, y1, c), self.line(x0, y1, x0, y0, c)

    def line(self, x0, y0, x1, y1, c):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            self.dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.px[y][x] = c

    def arc(self, cx, cy, r, a0, a1, c, width=1):
        """Arc in degrees, 0 to the right, counter-clockwise (screen y points down)."""
        for k in range(width):
            rr = r + k
            steps = max(8, int(rr * abs(a1 - a0) / 20))
            for i in range(steps + 1):
                a = math.radians(a0 + (a1 - a0) * i / steps)
                self.dot(cx + rr * math.cos(a), cy - rr * math.sin(a), c)

    def poly(self, pts, c):
        """Even-odd fill of a polygon, sampled at pixel centres."""
        for y in range(self.h):
            yc = y + 0.5
            xs = []
            for (xa, ya), (xb, yb) in zip(pts, pts[1:] + pts[:1]):
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for xa, xb in zip(xs[::2], xs[1::2]):
                for x in range(self.w):
                    if xa <= x + 0.5 < xb:
                        self.px[y][x] = c

    def paste(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                self.dot(ox + x, oy + y, other.px[y][x])

    def save(self, name, alpha):
        rows = b""
        for row in self.px:
            rows += b"\0" + b"".join(bytes(p if alpha else p[:3]) for p in row)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        ihdr = struct.pack(">IIBBBBB", self.w, self.h, 8, 6 if alpha else 2, 0, 0, 0)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
        png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(png)


def scaled(draw, size, bg):
    """Draws on a 32x32 design grid and scales down by point sampling (keeps flat colours)."""
    big = Canvas(32, 32, bg)
    draw(big)
    if size == 32:
        return big
    small = Canvas(size, size, bg)
    f = 32 / size
    for y in range(size):
        for x in range(size):
            small.px[y][x] = big.px[int(y * f + f / 2)][int(x * f + f / 2)]
    return small


def pc_card(c):
    c.rect(3, 9, 24, 26, DARK)  # card body with a bevelled edge
    c.rect(4, 10, 23, 25, LIGHT)
    c.rect(6, 12, 21, 20, BLUE)  # label
    c.rect(8, 14, 12, 15, WHITE)
    c.rect(24, 12, 29, 23, BLACK)  # antenna bulge sticking out of the slot
    c.rect(25, 13, 28, 22, DARK)
    c.rect(26, 15, 27, 16, LIME)  # link light
    c.line(4, 24, 23, 24, GREY)


def usb_stick(c):
    c.rect(9, 4, 22, 26, DARK)
    c.rect(10, 5, 21, 25, SKY)
    c.rect(12, 7, 19, 12, BLUE)
    c.rect(15, 21, 16, 22, LIME)
    c.rect(11, 27, 20, 31, GREY)  # plug
    c.rect(13, 28, 14, 29, BLACK), c.rect(17, 28, 18, 29, BLACK)


def antenna(waves):
    def draw(c):
        c.rect(15, 12, 16, 26, DARK)  # mast
        c.disc(15.5, 10.5, 2.5, RED)
        c.poly([(9, 31), (22, 31), (19, 25), (12, 25)], DARK)  # foot
        c.poly([(11, 30), (20, 30), (18, 26), (13, 26)], GREY)
        for r in (6, 10, 14):
            c.arc(15.5, 10.5, r, -40, 40, waves, 2)
            c.arc(15.5, 10.5, r, 140, 220, waves, 2)
    return draw


def radio_switch(on):
    def draw(c):
        c.disc(15.5, 15.5, 15, DARK)
        c.disc(15.5, 15.5, 13.5, LIME if on else RED)
        c.disc(15.5, 15.5, 10, (0, 140, 0, 255) if on else (140, 0, 0, 255))
        c.arc(15.5, 16.5, 7, 115, 425, WHITE, 2)  # power symbol: broken ring and a bar
        c.rect(15, 6, 16, 15, WHITE)
    return draw


def pause_or_resume(pause):
    def draw(c):
        c.disc(15.5, 15.5, 14, NAVY)
        c.disc(15.5, 15.5, 12.5, BLUE)
        if pause:
            c.rect(10, 9, 13, 22, WHITE), c.rect(18, 9, 21, 22, WHITE)
        else:
            c.poly([(11, 8), (11, 24), (24, 16)], WHITE)
    return draw


def ce_program(c):
    c.rect(6, 2, 25, 30, DARK)  # a handheld with the antenna on its screen
    c.rect(7, 3, 24, 29, LIGHT)
    c.rect(9, 5, 22, 20, NAVY)
    for r in (3, 6):
        c.arc(15.5, 17, r, 45, 135, LIME, 1)
    c.dot(15, 17, LIME), c.dot(16, 17, LIME)
    for x in (10, 14, 18):
        c.rect(x, 23, x + 2, 26, GREY)


def hand_cursor():
    c = Canvas(32, 32, CLEAR)
    # index finger, three folded knuckles, palm, thumb and cuff; each part black with a white
    # inside, so the black seams that remain between parts read as the gaps between fingers
    parts = [(4, 0, 9, 14), (9, 7, 13, 14), (13, 8, 17, 14), (17, 9, 21, 15),
             (4, 12, 21, 24), (0, 13, 5, 19), (6, 24, 19, 28)]
    for x0, y0, x1, y1 in parts:
        c.rect(x0, y0, x1, y1, BLACK)
    for x0, y0, x1, y1 in parts:
        c.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, WHITE)
    c.rect(7, 25, 18, 27, SKY)  # the cuff
    return c  # hot spot (6, 0): the finger tip


def button_face():
    c = Canvas(80, 24, MAGENTA)  # magenta corners drop out, so the face looks rounded
    c.rect(2, 0, 77, 23, NAVY), c.rect(0, 2, 79, 21, NAVY)
    c.rect(1, 1, 78, 22, NAVY)
    for y in range(2, 22):
        t = (y - 2) / 19
        c.rect(2, y, 77, y, (int(120 - 90 * t), int(180 - 110 * t), int(255 - 55 * t), 255))
    c.line(3, 2, 76, 2, WHITE)
    return c


def toolbar():
    strip = Canvas(120, 16, LIGHT)  # button-face grey is the toolbar's mask colour
    # launch the utility: a small window with a signal mark
    strip.rect(4, 1, 19, 14, NAVY), strip.rect(5, 4, 18, 13, WHITE)
    strip.rect(7, 10, 8, 11, GREEN), strip.rect(10, 8, 11, 11, GREEN)
    strip.rect(13, 6, 14, 11, GREEN), strip.rect(16, 5, 17, 11, GREEN)
    # hide the icon: the antenna behind a grey eyelid
    strip.paste(scaled(antenna(GREY), 16, LIGHT), 28, 0)
    strip.line(28, 14, 43, 1, RED), strip.line(29, 14, 44, 1, RED)
    # exit: a red cross
    for d in range(2):
        strip.line(53 + d, 2, 64 + d, 13, RED), strip.line(64 + d, 2, 53 + d, 13, RED)
    # exit without starting at start-up: a cross over a small clock
    strip.disc(84.5, 8.5, 6.5, NAVY), strip.disc(84.5, 8.5, 5, WHITE)
    strip.line(84, 8, 84, 4, BLACK), strip.line(84, 8, 87, 8, BLACK)
    strip.line(89, 9, 94, 14, RED), strip.line(94, 9, 89, 14, RED)
    # start at start-up: the clock with a green tick
    strip.disc(106.5, 8.5, 6.5, NAVY), strip.disc(106.5, 8.5, 5, WHITE)
    strip.line(106, 8, 106, 4, BLACK), strip.line(106, 8, 109, 8, BLACK)
    strip.line(111, 11, 113, 14, GREEN), strip.line(113, 14, 118, 8, GREEN)
    return strip


def wave_logo(w, h):
    c = Canvas(w, h, WHITE)
    for y in range(h):  # soft blue sky at the top, white below
        t = y / (h - 1)
        c.rect(0, y, w - 1, y, (int(40 + 215 * t), int(90 + 165 * t), 255, 255))
    for k, col in enumerate((NAVY, BLUE, SKY)):
        for x in range(w):
            y = h * (0.55 + 0.08 * k) + h * 0.08 * math.sin(2 * math.pi * (x / w * 1.5 + k * 0.2))
            c.rect(x, int(y), x, int(y) + 2, col)
    cx, cy = w * 0.5, h * 0.38
    c.disc(cx, cy, min(w, h) * 0.06, GOLD)
    for r in (0.14, 0.22, 0.30):
        c.arc(cx, cy, min(w, h) * r, 30, 150, WHITE, 2)
    c.frame(0, 0, w - 1, h - 1, NAVY)
    return c


def strip_of(drawers, size):
    c = Canvas(size * len(drawers), size, WHITE)
    for i, d in enumerate(drawers):
        c.paste(scaled(d, size, WHITE), i * size, 0)
    return c


def main():
    strip_of([pc_card, usb_stick], 32).save("bitmap132_devices32.png", False)
    strip_of([pc_card, usb_stick], 16).save("bitmap133_devices16.png", False)
    button_face().save("bitmap184_button.png", False)
    toolbar().save("bitmap115_toolbar.png", False)
    wave_logo(120, 60).save("bitmap135_ce_about.png", False)
    wave_logo(92, 118).save("halvo_bmp1_about.png", False)
    hand_cursor().save("cursor152_hand.png", True)
    icons = {188: radio_switch(True), 181: radio_switch(False),
             120: antenna(GREY), 121: antenna(LIME), 128: ce_program,
             177: pause_or_resume(True), 178: pause_or_resume(False)}
    names = {188: "radio_on", 181: "radio_off", 120: "skylet", 121: "skylet_associated",
             128: "ravlance", 177: "pause", 178: "resume"}
    for num, draw in icons.items():
        for size in (32, 16):
            scaled(draw, size, CLEAR).save(f"icon{num}_{names[num]}_{size}.png", True)


if __name__ == "__main__":
    main()
