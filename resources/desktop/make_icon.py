#!/usr/bin/python3
"""Writes the application's icon: org.quillmoth.ostrel.svg and its PNG sizes
(icons/<size>.png) for the desktop's hicolor theme and the window icon.
A histogram under a fitted line, on a rounded blue square. The shapes are
drawn once here, as SVG and by a small supersampling rasteriser in plain
Python, so the icon can be remade anywhere."""
import os, struct, zlib

CANVAS = 512
BACK, BAND, BAR, LINE, DOT = '#2f5d8a', '#3b73a8', '#e8f1fa', '#f29e38', '#f29e38'

# (kind, colour, geometry) in a 512-unit square, drawn in order.
SHAPES = [
    ('roundrect', BACK, (32, 32, 480, 480, 92)),
    ('roundrect', BAND, (32, 32, 480, 200, 92)),
    ('rect', BACK, (32, 160, 480, 200)),
    ('rect', BAR, (104, 330, 168, 424)),
    ('rect', BAR, (184, 250, 248, 424)),
    ('rect', BAR, (264, 200, 328, 424)),
    ('rect', BAR, (344, 286, 408, 424)),
    ('segment', LINE, (96, 380, 424, 128, 22)),
    ('circle', DOT, (136, 268, 26)),
    ('circle', DOT, (384, 212, 26)),
]


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def inside(kind, g, x, y):
    if kind == 'rect':
        return g[0] <= x < g[2] and g[1] <= y < g[3]
    if kind == 'roundrect':
        x0, y0, x1, y1, r = g
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    if kind == 'circle':
        return (x - g[0]) ** 2 + (y - g[1]) ** 2 <= g[2] ** 2
    if kind == 'segment':
        x0, y0, x1, y1, half = g
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= half * half
    raise ValueError(kind)


def svg():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">']
    for kind, colour, g in SHAPES:
        if kind == 'rect':
            parts.append(f'<rect x="{g[0]}" y="{g[1]}" width="{g[2] - g[0]}" height="{g[3] - g[1]}" fill="{colour}"/>')
        elif kind == 'roundrect':
            parts.append(f'<rect x="{g[0]}" y="{g[1]}" width="{g[2] - g[0]}" height="{g[3] - g[1]}" '
                         f'rx="{g[4]}" fill="{colour}"/>')
        elif kind == 'circle':
            parts.append(f'<circle cx="{g[0]}" cy="{g[1]}" r="{g[2]}" fill="{colour}"/>')
        elif kind == 'segment':
            parts.append(f'<line x1="{g[0]}" y1="{g[1]}" x2="{g[2]}" y2="{g[3]}" stroke="{colour}" '
                         f'stroke-width="{2 * g[4]}" stroke-linecap="round"/>')
    parts.append('</svg>')
    return '\n'.join(parts) + '\n'


def raster(size):
    samples = 4 if size <= 128 else 2
    scale = CANVAS / size
    colours = [rgb(c) for _, c, _ in SHAPES]
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    hit = None
                    for i, (kind, _, geometry) in enumerate(SHAPES):
                        if inside(kind, geometry, x, y):
                            hit = i
                    if hit is not None:
                        c = colours[hit]
                        r += c[0]; g += c[1]; b += c[2]; a += 1
            n = samples * samples
            row += bytes((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


def png(path, rows):
    size = len(rows)
    data = b''.join(b'\0' + row for row in rows)

    def chunk(kind, payload):
        return (struct.pack('>I', len(payload)) + kind + payload
                + struct.pack('>I', zlib.crc32(kind + payload) & 0xffffffff))

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(data, 9)) + chunk(b'IEND', b''))


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'org.quillmoth.ostrel.svg'), 'w') as f:
        f.write(svg())
    os.makedirs(os.path.join(here, 'icons'), exist_ok=True)
    for size in (16, 24, 32, 48, 64, 128, 256, 512):
        png(os.path.join(here, 'icons', f'{size}.png'), raster(size))
