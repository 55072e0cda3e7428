#!/usr/bin/env python3
"""Draws the PNG pictures of resources/images/ (standard library only).

Run it from anywhere after changing a drawing; the PNGs are committed, so the build does not
need Python. Shapes are drawn as distance fields with a one-pixel soft edge, which gives
clean anti-aliased lines without an imaging library. The SVG icons beside them are written by
hand on a 24-pixel grid: white strokes 2 units wide, round ends, on transparent.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "images")


class Canvas:
    """Straight-alpha RGBA floats (0..1), composited 'over'."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        r, g, b, a = (c / 255.0 for c in fill)
        self.px = [[r, g, b, a] for _ in range(width * height)]

    def blend(self, x, y, rgba, coverage):
        if coverage <= 0.0:
            return
        r, g, b, a = (c / 255.0 for c in rgba)
        sa = a * min(coverage, 1.0)
        p = self.px[y * self.width + x]
        da = p[3]
        oa = sa + da * (1.0 - sa)
        if oa <= 0.0:
            return
        for i, s in enumerate((r, g, b)):
            p[i] = (s * sa + p[i] * da * (1.0 - sa)) / oa
        p[3] = oa

    def shade(self, rgba, coverage_at, box=None):
        """Blends `rgba` into every pixel with the coverage given by coverage_at(cx, cy) at
        the pixel centre."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.blend(x, y, rgba, coverage_at(x + 0.5, y + 0.5))

    def set_alpha(self, alpha_at):
        for y in range(self.height):
            for x in range(self.width):
                self.px[y * self.width + x][3] = alpha_at(x + 0.5, y + 0.5)

    def save(self, name):
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)
            for x in range(self.width):
                p = self.px[y * self.width + x]
                rows.extend(max(0, min(255, round(c * 255))) for c in p)
        path = os.path.join(IMAGES, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(png_bytes(self.width, self.height, bytes(rows)))


def png_bytes(width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# Signed distances (negative inside).

def sd_round_rect(px, py, x0, y0, x1, y1, radius):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def sd_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def sd_circle(px, py, cx, cy, radius):
    return math.hypot(px - cx, py - cy) - radius


def sd_triangle(px, py, pts):
    """Signed distance to a convex triangle (points in either order)."""
    d = min(sd_segment(px, py, *pts[i], *pts[(i + 1) % 3]) for i in range(3))
    signs = []
    for i in range(3):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % 3]
        signs.append((bx - ax) * (py - ay) - (by - ay) * (px - ax) >= 0)
    return -d if all(signs) or not any(signs) else d


def fill(d):
    """Coverage of a filled shape from its signed distance."""
    return max(0.0, min(1.0, 0.5 - d))


def stroke(d, width):
    """Coverage of a line of `width` centred on the shape's outline."""
    return fill(abs(d) - width / 2)


def polyline(points, width):
    def coverage(px, py):
        d = min(sd_segment(px, py, *points[i], *points[i + 1]) for i in range(len(points) - 1))
        return fill(d - width / 2)
    return coverage


def smoothstep(edge0, edge1, x):
    t = max(0.0, min(1.0, (x - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


WHITE = (255, 255, 255)


def white(alpha):
    return WHITE + (alpha,)


# Posters: the no-poster picture and the picture shown while a poster downloads.

def poster_background():
    c = Canvas(300, 450)
    for y in range(450):
        t = y / 449
        shade = 50 - 16 * t
        for x in range(300):
            vignette = 6 * ((x - 150) / 150) ** 2
            p = c.px[y * 300 + x]
            p[0] = p[1] = (shade - vignette) / 255
            p[2] = (shade + 2 - vignette) / 255
            p[3] = 1.0
    # A faint inner edge so the frame reads on the dark wall.
    c.shade(white(14), lambda x, y: stroke(sd_round_rect(x, y, 0.5, 0.5, 299.5, 449.5, 0), 1))
    return c


def no_poster():
    c = poster_background()
    box = (98, 170, 202, 254)
    c.shade(white(70), lambda x, y: stroke(sd_round_rect(x, y, *box, 8), 4), (90, 160, 212, 264))
    c.shade(white(70), polyline([(108, 242), (134, 212), (152, 230), (168, 214), (192, 242)], 4),
            (100, 200, 200, 250))
    c.shade(white(70), lambda x, y: fill(sd_circle(x, y, 176, 192, 7)), (165, 181, 188, 204))
    c.save("SysBtn/NO.png")


def downloading():
    c = poster_background()
    c.shade(white(80), polyline([(150, 168), (150, 228)], 5), (140, 160, 160, 236))
    c.shade(white(80), polyline([(128, 208), (150, 230), (172, 208)], 5), (118, 198, 182, 240))
    c.shade(white(80), polyline([(118, 252), (182, 252)], 5), (110, 244, 190, 260))
    for i, cx in enumerate((136, 150, 164)):
        c.shade(white(50 + 40 * i), lambda x, y, cx=cx: fill(sd_circle(x, y, cx, 285, 3.5)),
                (cx - 6, 278, cx + 6, 292))
    c.save("SysBtn/DownLoading.png")


def poster_mask():
    """White whose alpha is how much of the detail panel's poster shows: full at the top,
    fading out towards the bottom edge and a little at the sides."""
    c = Canvas(300, 450, (255, 255, 255, 255))

    def alpha(x, y):
        bottom = 1.0 - smoothstep(230, 450, y)
        side = smoothstep(0, 18, min(x, 300 - x))
        return bottom * (0.35 + 0.65 * side)

    c.set_alpha(alpha)
    c.save("SysBtn/mask.png")


# Window chrome.

def menu_background():
    """Nine-part shadow frame with 25-pixel borders; the body starts 24 pixels in."""
    size, inset = 64, 24
    c = Canvas(size, size)
    body = (inset, inset, size - inset, size - inset)

    def shadow(x, y):
        d = sd_round_rect(x, y - 2, *body, 0)  # the light falls from a little above
        if d <= 0:
            return 1.0
        return math.exp(-(d * d) / (2 * 7.5 * 7.5))

    c.shade((0, 0, 0, 120), shadow)
    c.shade(white(26), lambda x, y: stroke(sd_round_rect(x, y, *body, 0) - 0.5, 1))
    c.shade((43, 43, 43, 255), lambda x, y: fill(sd_round_rect(x, y, *body, 0)))
    c.save("menu_background.png")


def scrollbar_slider():
    c = Canvas(7, 24)
    c.shade((200, 200, 200, 255), lambda x, y: fill(sd_round_rect(x, y, 1, 0.5, 6, 23.5, 2)))
    c.save("scrollbar_normal.png")


def text_button(name, fill_alpha, edge_alpha):
    c = Canvas(24, 24)
    c.shade(white(fill_alpha), lambda x, y: fill(sd_round_rect(x, y, 0, 0, 24, 24, 2)))
    c.shade(white(edge_alpha), lambda x, y: stroke(sd_round_rect(x, y, 0.5, 0.5, 23.5, 23.5, 1.5), 1))
    c.save(name)


def search_background():
    """The search field: a pill whose ends are the nine-part borders (25, 15, 25, 15)."""
    c = Canvas(64, 32)
    c.shade(white(16), lambda x, y: fill(sd_round_rect(x, y, 0, 0, 64, 32, 15)))
    c.shade(white(40), lambda x, y: stroke(sd_round_rect(x, y, 0.5, 0.5, 63.5, 31.5, 14.5), 1))
    c.save("SysBtn/SearchEdit_BK.png")


# Small icons, 16 x 16, in the SVGs' style.

def icon(name, alpha, draw):
    c = Canvas(16, 16)
    draw(c, white(alpha))
    c.save(name)


def magnifier(c, color):
    c.shade(color, lambda x, y: stroke(sd_circle(x, y, 6.8, 6.8, 4.6), 1.5))
    c.shade(color, polyline([(10.3, 10.3), (14, 14)], 1.8))


def plus(c, color):
    c.shade(color, polyline([(8, 3), (8, 13)], 1.6))
    c.shade(color, polyline([(3, 8), (13, 8)], 1.6))


def cross(c, color):
    c.shade(color, polyline([(4, 4), (12, 12)], 1.5))
    c.shade(color, polyline([(12, 4), (4, 12)], 1.5))


def folder(c, color):
    c.shade(color, polyline([(1.75, 12.5), (1.75, 3.25), (6, 3.25), (7.5, 5), (14.25, 5),
                             (14.25, 12.5), (1.75, 12.5)], 1.4))
    c.shade(color, polyline([(1.75, 7.25), (14.25, 7.25)], 1.2))


def trash(c, color):
    c.shade(color, polyline([(2, 4), (14, 4)], 1.4))
    c.shade(color, polyline([(6, 4), (6, 2), (10, 2), (10, 4)], 1.3))
    c.shade(color, polyline([(3.5, 4), (4.5, 14), (11.5, 14), (12.5, 4)], 1.4))
    c.shade(color, polyline([(6.75, 7), (6.75, 11)], 1.2))
    c.shade(color, polyline([(9.25, 7), (9.25, 11)], 1.2))


def main():
    no_poster()
    downloading()
    poster_mask()
    menu_background()
    scrollbar_slider()
    text_button("SysBtn/Button_normal.png", 20, 45)
    text_button("SysBtn/Button_hover.png", 45, 85)
    search_background()
    icon("SysBtn/Search_normal.png", 130, magnifier)
    icon("SysBtn/Search_hover.png", 235, magnifier)
    icon("SysBtn/ADD.png", 230, plus)
    icon("SysBtn/设置关闭.png", 200, cross)
    icon("Resource/SysBtn/menu_ico_folder.png", 220, folder)
    icon("Resource/SysBtn/menu_ico_delete.png", 220, trash)


if __name__ == "__main__":
    main()
