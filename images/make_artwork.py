#!/usr/bin/env python3
"""Draws Tarmel's own artwork (logo, footer picture, status icons, window icon).

Everything is computed from simple shapes so the pictures can be regenerated
byte for byte: `python3 images/make_artwork.py images/`.  Only the standard
library is used (zlib for PNG compression).
"""
import math
import struct
import sys
import zlib
from pathlib import Path

RED = (164, 29, 33)
DARK_RED = (115, 20, 23)
GREEN = (26, 147, 111)
AMBER = (255, 203, 64)
GREY = (206, 206, 206)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_rgba(width, height, pixels):
    """pixels: bytes of width*height*4 RGBA."""
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)
        raw += pixels[y * stride:(y + 1) * stride]
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def png_palette(width, height, indices, palette):
    """indices: bytes of width*height palette indices; palette: list of RGBA."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += indices[y * width:(y + 1) * width]
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
    plte = b"".join(bytes(c[:3]) for c in palette)
    trns = bytes(c[3] for c in palette)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"PLTE", plte) +
            png_chunk(b"tRNS", trns) + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            png_chunk(b"IEND", b""))


def coverage(distance):
    """Anti-aliased coverage of a pixel whose centre lies `distance` outside a shape edge."""
    return max(0.0, min(1.0, 0.5 - distance))


def spectrum_curve(t):
    """A made-up absorption spectrum on 0..1: a slope with three dips."""
    base = 0.75 - 0.25 * t
    dips = (0.28 * math.exp(-((t - 0.3) / 0.05) ** 2) + 0.4 * math.exp(-((t - 0.55) / 0.035) ** 2) +
            0.2 * math.exp(-((t - 0.78) / 0.06) ** 2))
    return base - dips


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def blend(self, x, y, colour, alpha):
        if alpha <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        p = self.px[y * self.w + x]
        a = alpha + p[3] * (1 - alpha)
        for i in range(3):
            p[i] = (colour[i] * alpha + p[i] * p[3] * (1 - alpha)) / a if a > 0 else 0
        p[3] = a

    def ring(self, cx, cy, r_out, r_in, colour):
        for y in range(max(0, int(cy - r_out - 1)), min(self.h, int(cy + r_out + 2))):
            for x in range(max(0, int(cx - r_out - 1)), min(self.w, int(cx + r_out + 2))):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                a = min(coverage(d - r_out), coverage(r_in - d))
                self.blend(x, y, colour, a)

    def disc(self, cx, cy, r, colour):
        self.ring(cx, cy, r, -1.0, colour)

    def segment(self, x0, y0, x1, y1, width, colour):
        half = width / 2
        xmin, xmax = int(min(x0, x1) - half - 1), int(max(x0, x1) + half + 2)
        ymin, ymax = int(min(y0, y1) - half - 1), int(max(y0, y1) + half + 2)
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9
        for y in range(max(0, ymin), min(self.h, ymax)):
            for x in range(max(0, xmin), min(self.w, xmax)):
                px, py = x + 0.5, y + 0.5
                t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
                d = math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))
                self.blend(x, y, colour, coverage(d - half))

    def polyline(self, points, width, colour):
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            self.segment(x0, y0, x1, y1, width, colour)

    def triangle(self, pts, colour):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        edges = list(zip(pts, pts[1:] + pts[:1]))
        for y in range(max(0, int(min(ys)) - 1), min(self.h, int(max(ys)) + 2)):
            for x in range(max(0, int(min(xs)) - 1), min(self.w, int(max(xs)) + 2)):
                px, py = x + 0.5, y + 0.5
                dist = -1e9
                for (ax, ay), (bx, by) in edges:
                    ex, ey = bx - ax, by - ay
                    n = math.hypot(ex, ey)
                    # Signed distance to the edge line; the triangle is given clockwise on screen.
                    dist = max(dist, ((px - ax) * ey - (py - ay) * ex) / n)
                self.blend(x, y, colour, coverage(dist))

    def rgba_bytes(self):
        out = bytearray()
        for p in self.px:
            out += bytes((round(p[0]), round(p[1]), round(p[2]), round(p[3] * 255)))
        return bytes(out)


def draw_logo():
    size = 1299
    c = Canvas(size, size)
    mid = size / 2
    c.ring(mid, mid, 600, 540, RED)
    c.ring(mid, mid, 500, 488, DARK_RED)
    points = []
    for i in range(0, 161):
        t = i / 160
        x = mid - 380 + 760 * t
        y = mid + 250 - 520 * spectrum_curve(t)
        points.append((x, y))
    c.polyline(points, 26, GREY)
    for x in (mid - 380, mid + 380):
        c.segment(x, mid + 300, x, mid + 330, 14, GREY)
    c.segment(mid - 380, mid + 315, mid + 380, mid + 315, 14, GREY)
    # Quantise to a small palette (fully transparent entry first).
    palette = [(0, 0, 0, 0)]
    lookup = {}
    indices = bytearray()
    for p in c.px:
        a = round(p[3] * 4) * 63
        if a == 0:
            indices.append(0)
            continue
        key = (round(p[0] / 32) * 32, round(p[1] / 32) * 32, round(p[2] / 32) * 32, min(a, 255))
        key = tuple(min(v, 255) for v in key)
        if key not in lookup:
            lookup[key] = len(palette)
            palette.append(key)
        indices.append(lookup[key])
    assert len(palette) <= 256, len(palette)
    return png_palette(size, size, bytes(indices), palette)


def draw_footer():
    w, h = 764, 159
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            t = x / (w - 1)
            c.blend(x, y, (int(40 + 124 * t), int(20 + 9 * t), int(30 + 3 * t)), 0.18 + 0.1 * y / h)
    for k, colour in enumerate((RED, AMBER, GREEN)):
        pts = []
        for i in range(0, 97):
            t = i / 96
            pts.append((10 + (w - 20) * t, h - 18 - (h - 40) * (spectrum_curve(t) - 0.08 * k)))
        c.polyline(pts, 3.0, colour)
    return png_rgba(w, h, c.rgba_bytes())


def draw_tick():
    c = Canvas(64, 64)
    c.disc(32, 32, 30, GREEN)
    c.polyline([(17, 33), (28, 44), (47, 22)], 7, (255, 255, 255))
    return png_rgba(64, 64, c.rgba_bytes())


def draw_cross():
    c = Canvas(64, 64)
    c.disc(32, 32, 30, RED)
    c.segment(20, 20, 44, 44, 7, (255, 255, 255))
    c.segment(44, 20, 20, 44, 7, (255, 255, 255))
    return png_rgba(64, 64, c.rgba_bytes())


def draw_warning():
    c = Canvas(64, 64)
    c.triangle([(32, 4), (61, 58), (3, 58)], AMBER)
    c.segment(32, 22, 32, 40, 6, (40, 30, 10))
    c.disc(32, 49, 3.6, (40, 30, 10))
    return png_rgba(64, 64, c.rgba_bytes())


def draw_icon():
    """The window icon: a 128x128 32-bit DIB inside an ICO with a single entry."""
    size = 128
    c = Canvas(size, size)
    c.disc(64, 64, 62, RED)
    pts = [(18 + 92 * (i / 48), 100 - 80 * spectrum_curve(i / 48)) for i in range(49)]
    c.polyline(pts, 7, (255, 255, 255))
    rgba = c.rgba_bytes()
    xor = bytearray()
    for y in range(size - 1, -1, -1):  # DIB rows run bottom-up
        for x in range(size):
            r, g, b, a = rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]
            xor += bytes((b, g, r, a))
    and_mask = bytes(size * size // 8)  # all opaque as far as the mask goes; alpha decides
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    dib = header + bytes(xor) + and_mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(dib), 6 + 16)
    return icondir + entry + dib


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
    files = {
        "logo_transp.png": draw_logo,
        "footer_graph.png": draw_footer,
        "tick.png": draw_tick,
        "cross.png": draw_cross,
        "warning.png": draw_warning,
        "icon.ico": draw_icon,
    }
    for name, draw in files.items():
        (out / name).write_bytes(draw())
        print(name, (out / name).stat().st_size)


if __name__ == "__main__":
    main()
