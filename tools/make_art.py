#!/usr/bin/env python3
"""Draws the page's key art: five hero pictures (JPEG, 2400 x 1200) for the home feed and five
product pictures (1600 x 800; WebP for the two maps, JPEG for the others), all abstract and on the
launcher's palette, and writes them to web/src/assets.

Needs Debian's python3-pil. Every picture comes from a fixed seed, so running the script again
gives the same pictures:  /usr/bin/python3 tools/make_art.py [output folder]
"""
import math
import os
import random
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

GROUND = (20, 31, 58)
GROUND_2 = (25, 39, 74)
PLATE = (31, 49, 89)
LINE = (44, 65, 112)
TEXT = (244, 246, 251)
BRASS = (242, 132, 47)
QHR = (232, 176, 74)
BG = (69, 196, 164)
LR = (125, 154, 216)
SWD = (232, 96, 122)
TF = (201, 138, 90)
KW = (197, 143, 214)

# Drawn at twice the size and scaled down: PIL draws lines and polygons without smoothing.
SCALE = 2


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def shade(color, factor):
    return tuple(max(0, min(255, int(round(c * factor)))) for c in color)


def vertical_gradient(size, top, bottom):
    w, h = size
    ramp = Image.linear_gradient('L').resize((w, h))
    return Image.composite(Image.new('RGB', size, bottom), Image.new('RGB', size, top), ramp)


def horizontal_ramp(size, reverse=False):
    ramp = Image.linear_gradient('L').rotate(90 if reverse else -90).resize(size)
    return ramp


def glow(canvas, center, radius, color, strength=1.0):
    """Adds a soft light: a blurred disc whose colour is added to the picture. Only the box the
    light can reach is blurred, which keeps many small lights cheap."""
    w, h = canvas.size
    cx, cy = center
    reach = int(radius * 2.6) + 2
    box = (max(0, int(cx - reach)), max(0, int(cy - reach)), min(w, int(cx + reach)), min(h, int(cy + reach)))
    if box[2] <= box[0] or box[3] <= box[1]:
        return canvas
    # The disc is drawn on a square around the centre so that clipping at the edges does not
    # cut the blur short.
    size = 2 * reach
    mask = Image.new('L', (size, size), 0)
    ImageDraw.Draw(mask).ellipse((reach - radius, reach - radius, reach + radius, reach + radius), fill=int(255 * strength))
    mask = mask.filter(ImageFilter.GaussianBlur(radius * 0.6))
    mask = mask.crop((box[0] - int(cx - reach), box[1] - int(cy - reach), box[2] - int(cx - reach), box[3] - int(cy - reach)))
    light = ImageChops.multiply(Image.new('RGB', mask.size, color), Image.merge('RGB', (mask, mask, mask)))
    region = ImageChops.add(canvas.crop(box), light)
    canvas = canvas.copy()
    canvas.paste(region, box[:2])
    return canvas


def value_noise(size, cells, seed, octaves=4):
    """Smooth noise (0..255) from random grids scaled up bicubically, octave over octave."""
    rng = random.Random(seed)
    w, h = size
    result = None
    weight_sum = 0.0
    for octave in range(octaves):
        gx = max(2, int(cells * (2 ** octave)))
        gy = max(2, int(gx * h / w))
        grid = Image.new('L', (gx, gy))
        grid.putdata([rng.randint(0, 255) for _ in range(gx * gy)])
        layer = grid.resize((w, h), Image.BICUBIC)
        weight = 0.5 ** octave
        if result is None:
            result = layer
            weight_sum = weight
        else:
            weight_sum += weight
            result = Image.blend(result, layer, weight / weight_sum)
    return result.filter(ImageFilter.GaussianBlur(2))


def stretch(mask):
    """Spreads a noise mask over the full 0..255 range."""
    lo, hi = mask.getextrema()
    if hi <= lo:
        return mask
    return mask.point(lambda v: int((v - lo) * 255 / (hi - lo)))


def threshold(mask, level):
    return mask.point(lambda v: 255 if v >= level else 0)


def vignette(canvas, strength=0.55):
    w, h = canvas.size
    mask = Image.new('L', (w, h), 0)
    ImageDraw.Draw(mask).ellipse((-w * 0.15, -h * 0.25, w * 1.15, h * 1.25), fill=255)
    mask = mask.filter(ImageFilter.GaussianBlur(min(w, h) * 0.18))
    dark = Image.new('RGB', (w, h), shade(GROUND, 0.55))
    return Image.composite(canvas, Image.blend(canvas, dark, strength), mask)


def grain(canvas, seed, amount=6):
    """Fine film grain keeps large gradients from banding once saved as JPEG."""
    rng = random.Random(seed)
    w, h = canvas.size
    gw, gh = w // 4, h // 4
    noise = Image.new('L', (gw, gh))
    noise.putdata([128 + rng.randint(-amount, amount) for _ in range(gw * gh)])
    noise = noise.resize((w, h), Image.BILINEAR)
    # (picture + noise) - 128, clipped: noise centred on 128 brightens and darkens alike.
    return ImageChops.add(canvas, Image.merge('RGB', (noise, noise, noise)), 1.0, -128)


def contour_lines(height_map, levels, width):
    """White lines where the height map crosses each level."""
    lines = Image.new('L', height_map.size, 0)
    for level in levels:
        edge = threshold(height_map, level).filter(ImageFilter.FIND_EDGES)
        if width > 1:
            edge = edge.filter(ImageFilter.MaxFilter(width if width % 2 else width + 1))
        lines = ImageChops.lighter(lines, edge)
    return lines


def paint(canvas, mask, color, opacity=1.0):
    if opacity < 1.0:
        mask = mask.point(lambda v: int(v * opacity))
    return Image.composite(Image.new('RGB', canvas.size, color), canvas, mask)


# --- Rarod Aruruz: a harbour archipelago seen as a political map -----------------------------

def harbour_map(size, seed, accent=QHR):
    w, h = size
    canvas = vertical_gradient(size, shade(GROUND, 0.8), GROUND_2)
    height = stretch(value_noise(size, 5, seed))
    # A wide channel through the middle keeps the picture's centre open water.
    channel = Image.new('L', size, 0)
    ImageDraw.Draw(channel).ellipse((w * 0.28, h * 0.18, w * 0.78, h * 0.9), fill=90)
    channel = channel.filter(ImageFilter.GaussianBlur(w * 0.08))
    height = ImageChops.subtract(height, channel)
    land = threshold(height, 150)
    canvas = paint(canvas, land.filter(ImageFilter.GaussianBlur(1)), mix(GROUND_2, PLATE, 0.7))
    canvas = paint(canvas, contour_lines(height, [120, 135], 3 * SCALE), mix(GROUND_2, LINE, 0.9), 0.8)
    canvas = paint(canvas, contour_lines(height, [150], 3 * SCALE), accent, 0.85)
    canvas = paint(canvas, contour_lines(height, [175, 200, 225], 2 * SCALE), mix(PLATE, accent, 0.35), 0.7)

    draw = ImageDraw.Draw(canvas)
    step = w // 16
    for x in range(0, w, step):
        draw.line((x, 0, x, h), fill=mix(GROUND_2, LINE, 0.45), width=SCALE)
    for y in range(0, h, step):
        draw.line((0, y, w, y), fill=mix(GROUND_2, LINE, 0.45), width=SCALE)

    rng = random.Random(seed + 1)
    land_pixels = land.load()
    ports = []
    for _ in range(4000):
        if len(ports) == 9:
            break
        x, y = rng.uniform(0.08, 0.95) * w, rng.uniform(0.1, 0.9) * h
        if land_pixels[int(x), int(y)] and all(math.dist((x, y), p) > w * 0.12 for p in ports):
            ports.append((x, y))
    routes = Image.new('L', size, 0)
    rd = ImageDraw.Draw(routes)
    for i, a in enumerate(ports):
        for b in sorted(ports, key=lambda p: math.dist(a, p))[1:3]:
            mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2 - math.dist(a, b) * 0.15)
            points = [((1 - t) ** 2 * a[0] + 2 * (1 - t) * t * mid[0] + t * t * b[0],
                       (1 - t) ** 2 * a[1] + 2 * (1 - t) * t * mid[1] + t * t * b[1]) for t in [k / 40 for k in range(41)]]
            for k in range(0, 40, 2):
                rd.line(points[k:k + 2], fill=200, width=3 * SCALE)
    canvas = paint(canvas, routes, mix(accent, TEXT, 0.25))
    for x, y in ports:
        canvas = glow(canvas, (x, y), w * 0.03, shade(accent, 0.8), 0.9)
        draw = ImageDraw.Draw(canvas)
        r = w * 0.006
        draw.ellipse((x - r, y - r, x + r, y + r), fill=mix(accent, TEXT, 0.5))
        draw.ellipse((x - 2.2 * r, y - 2.2 * r, x + 2.2 * r, y + 2.2 * r), outline=accent, width=2 * SCALE)
    canvas = glow(canvas, (w * 0.7, h * 0.35), w * 0.3, shade(accent, 0.25))
    return vignette(canvas)


# --- Long Reign: a continent of shifting realms ----------------------------------------------

def realms_map(size, seed, accent=LR):
    w, h = size
    canvas = vertical_gradient(size, shade(GROUND, 0.75), shade(GROUND_2, 0.95))
    height = stretch(value_noise(size, 3, seed, octaves=5))
    land = threshold(height, 132)

    # Realms: a coarse Voronoi diagram, computed small and scaled up.
    rng = random.Random(seed + 2)
    sw, sh = 240, 120
    sites = [(rng.uniform(0, sw), rng.uniform(0, sh)) for _ in range(34)]
    shades = [mix(shade(accent, 0.45), accent, rng.random() * 0.8) for _ in sites]
    small = Image.new('RGB', (sw, sh))
    index = Image.new('L', (sw, sh))
    pixels, ids = small.load(), index.load()
    for y in range(sh):
        for x in range(sw):
            best = min(range(len(sites)), key=lambda i: (sites[i][0] - x) ** 2 + (sites[i][1] - y) ** 2)
            pixels[x, y] = shades[best]
            ids[x, y] = best * 7 % 256
    realms = small.resize(size, Image.NEAREST).filter(ImageFilter.GaussianBlur(SCALE * 2))
    borders = index.resize(size, Image.NEAREST).filter(ImageFilter.FIND_EDGES)
    borders = threshold(borders, 1).filter(ImageFilter.MaxFilter(3)).filter(ImageFilter.GaussianBlur(SCALE))

    land_soft = land.filter(ImageFilter.GaussianBlur(SCALE * 1.5))
    canvas = Image.composite(Image.blend(realms, canvas, 0.45), canvas, land_soft)
    canvas = paint(canvas, ImageChops.multiply(borders, land), mix(accent, TEXT, 0.55), 0.7)
    canvas = paint(canvas, contour_lines(height, [132], 3 * SCALE), mix(accent, TEXT, 0.35), 0.9)
    canvas = paint(canvas, contour_lines(height, [112, 95], 2 * SCALE), mix(GROUND_2, accent, 0.35), 0.6)

    draw = ImageDraw.Draw(canvas)
    # Lines of latitude and longitude, curved as on an old projection.
    for k in range(1, 8):
        y = h * k / 8
        draw.arc((-w * 0.3, y - h * 0.6, w * 1.3, y + h * 0.6), 200, 340, fill=mix(GROUND_2, LINE, 0.8), width=SCALE)
    for k in range(1, 12):
        x = w * k / 12
        draw.arc((x - w * 0.5, -h * 0.2, x + w * 0.5, h * 1.2), 250, 290, fill=mix(GROUND_2, LINE, 0.6), width=SCALE)
    land_pixels = land.load()
    for x, y in sites:
        px, py = x / sw * w, y / sh * h
        if land_pixels[int(px), int(py)]:
            r = w * 0.0045
            canvas = glow(canvas, (px, py), w * 0.014, shade(accent, 0.7), 0.8)
            ImageDraw.Draw(canvas).rectangle((px - r, py - r, px + r, py + r), fill=mix(accent, TEXT, 0.7))
    canvas = glow(canvas, (w * 0.62, h * 0.45), w * 0.32, shade(accent, 0.22))
    return vignette(canvas)


# --- Swing District: a city at night, counting votes -----------------------------------------

def night_city(size, seed, accent=SWD):
    w, h = size
    canvas = vertical_gradient(size, shade(GROUND, 0.6), mix(GROUND_2, accent, 0.28))
    canvas = glow(canvas, (w * 0.62, h * 0.78), w * 0.42, shade(accent, 0.35))
    rng = random.Random(seed)
    draw = ImageDraw.Draw(canvas)
    # Poll bars rising behind the skyline like searchlights.
    for k in range(9):
        x = w * (0.36 + k * 0.065)
        top = h * (0.12 + rng.random() * 0.3)
        bar = Image.new('L', size, 0)
        ImageDraw.Draw(bar).rectangle((x, top, x + w * 0.03, h), fill=90 if k % 3 else 140)
        bar = bar.filter(ImageFilter.GaussianBlur(SCALE * 3))
        canvas = paint(canvas, bar, mix(accent, TEXT, 0.1 if k % 3 else 0.3), 0.5)
    for layer, (base, depth) in enumerate([(0.55, 0.55), (0.66, 0.75), (0.78, 1.0)]):
        color = mix(shade(GROUND, 0.5 + 0.15 * layer), accent, 0.06 * (2 - layer))
        x = -w * 0.02
        draw = ImageDraw.Draw(canvas)
        while x < w:
            bw = w * rng.uniform(0.025, 0.06) * depth
            bh = h * rng.uniform(0.12, 0.42) * depth
            top = h * base - bh + h * 0.25 * (1 - depth)
            draw.rectangle((x, top, x + bw, h), fill=color)
            if rng.random() < 0.3:
                draw.rectangle((x + bw * 0.4, top - h * 0.05 * depth, x + bw * 0.5, top), fill=color)
            for wy in range(int(top + h * 0.02), int(h), int(h * 0.022 * depth) + SCALE):
                for wx in range(int(x + bw * 0.15), int(x + bw * 0.85), int(w * 0.008 * depth) + SCALE):
                    if rng.random() < 0.16 * depth:
                        lit = accent if rng.random() < 0.45 else QHR
                        lit = mix(lit, TEXT, rng.random() * 0.4)
                        draw.rectangle((wx, wy, wx + w * 0.003 * depth, wy + h * 0.006 * depth), fill=mix(color, lit, 0.55 + 0.45 * depth))
            x += bw + w * rng.uniform(0.002, 0.01)
    # District lines drawn across the street grid at the bottom.
    draw = ImageDraw.Draw(canvas)
    for k in range(7):
        y = h * (0.86 + k * 0.025)
        draw.line((0, y, w, y - h * 0.05), fill=mix(GROUND, accent, 0.22), width=SCALE)
    points = [(w * t / 20, h * (0.9 + 0.04 * math.sin(t * 1.7 + seed))) for t in range(21)]
    draw.line(points, fill=accent, width=3 * SCALE)
    return vignette(canvas, 0.45)


# --- Boardroom Gambit: a city of markets, seen isometrically ---------------------------------

def iso_block(draw, origin, size, height, color):
    x, y = origin
    a, b = size * 0.866, size * 0.5
    top = [(x, y - height), (x + a, y - height + b), (x, y - height + 2 * b), (x - a, y - height + b)]
    left = [(x - a, y - height + b), (x, y - height + 2 * b), (x, y + 2 * b), (x - a, y + b)]
    right = [(x, y - height + 2 * b), (x + a, y - height + b), (x + a, y + b), (x, y + 2 * b)]
    draw.polygon(left, fill=shade(color, 0.55))
    draw.polygon(right, fill=shade(color, 0.75))
    draw.polygon(top, fill=color)
    draw.line(top + [top[0]], fill=mix(color, TEXT, 0.35), width=SCALE)


def market_city(size, seed, accent=BG, crates=False):
    w, h = size
    canvas = vertical_gradient(size, shade(GROUND, 0.7), mix(GROUND_2, accent, 0.12))
    canvas = glow(canvas, (w * 0.6, h * 0.55), w * 0.4, shade(accent, 0.3))
    rng = random.Random(seed)
    draw = ImageDraw.Draw(canvas)
    cell = w * (0.034 if crates else 0.042)
    rows, cols = 9, 9
    ox, oy = w * 0.6, h * 0.12
    for r in range(rows):
        for c in range(cols):
            x = ox + (c - r) * cell * 0.866
            y = oy + (c + r) * cell * 0.5
            centre = math.hypot(r - rows / 2, c - cols / 2)
            if crates:
                stack = max(1, int(4 - centre * 0.6 + rng.random() * 2))
                for s in range(stack):
                    tone = mix(shade(accent, 0.55), accent, rng.random())
                    if rng.random() < 0.18:
                        tone = mix(tone, QHR, 0.55)
                    iso_block(draw, (x, y - s * cell * 0.9), cell * 0.92, cell * 0.82, tone)
            else:
                height = cell * (0.4 + max(0.0, 5 - centre) * rng.uniform(0.3, 0.9))
                tone = mix(shade(accent, 0.35), accent, min(1.0, height / (cell * 4)))
                iso_block(draw, (x, y), cell * 0.9, height, tone)
    # A price line climbing over the blocks.
    points, value = [], 0.75
    for k in range(31):
        value = max(0.2, min(0.85, value - rng.uniform(-0.03, 0.06)))
        points.append((w * (0.05 + k * 0.03), h * value))
    line = Image.new('L', size, 0)
    ImageDraw.Draw(line).line(points, fill=255, width=5 * SCALE, joint='curve')
    canvas = paint(canvas, line.filter(ImageFilter.GaussianBlur(SCALE * 8)), accent, 0.6)
    canvas = paint(canvas, line, mix(accent, TEXT, 0.45))
    for x, y in points[::6]:
        canvas = glow(canvas, (x, y), w * 0.012, accent)
    return vignette(canvas, 0.45)


# --- Tower Field: towers rising out of a gridded field ---------------------------------------

def downtown(size, seed, accent=TF):
    w, h = size
    canvas = vertical_gradient(size, shade(GROUND, 0.65), mix(GROUND_2, accent, 0.25))
    horizon = h * 0.68
    canvas = glow(canvas, (w * 0.55, horizon), w * 0.45, shade(accent, 0.4))
    draw = ImageDraw.Draw(canvas)
    # The field: a perspective grid running to the horizon.
    vx = w * 0.55
    for k in range(-24, 25):
        draw.line((vx, horizon, vx + k * w * 0.09, h), fill=mix(GROUND_2, accent, 0.3), width=SCALE)
    for k in range(1, 12):
        y = horizon + (h - horizon) * (k / 11) ** 2
        draw.line((0, y, w, y), fill=mix(GROUND_2, accent, 0.3), width=SCALE)
    rng = random.Random(seed)
    towers = sorted(((rng.uniform(0.25, 0.95), rng.uniform(0.2, 0.55), rng.uniform(0.035, 0.075)) for _ in range(16)),
                    key=lambda t: -t[1])
    for cx, top, width in towers:
        x0, x1 = w * (cx - width / 2), w * (cx + width / 2)
        y0 = h * top
        near = 1 - (top - 0.2) / 0.35
        body = mix(shade(GROUND, 0.6), shade(accent, 0.55), 0.3 + 0.5 * near)
        face = Image.new('L', size, 0)
        ImageDraw.Draw(face).rectangle((x0, y0, x1, horizon + h * 0.02), fill=255)
        ramp = horizontal_ramp(size, reverse=True)
        tower = Image.composite(Image.new('RGB', size, shade(body, 1.25)), Image.new('RGB', size, shade(body, 0.7)), ramp)
        canvas = Image.composite(tower, canvas, face)
        draw = ImageDraw.Draw(canvas)
        for fy in range(int(y0 + h * 0.02), int(horizon), int(h * 0.03)):
            draw.line((x0 + (x1 - x0) * 0.12, fy, x1 - (x1 - x0) * 0.12, fy), fill=mix(body, QHR, 0.35 * near + 0.1), width=SCALE)
        draw.line((x0, y0, x1, y0), fill=mix(accent, TEXT, 0.5), width=2 * SCALE)
        if rng.random() < 0.5:
            draw.line(((x0 + x1) / 2, y0, (x0 + x1) / 2, y0 - h * 0.06), fill=mix(accent, TEXT, 0.3), width=2 * SCALE)
            canvas = glow(canvas, ((x0 + x1) / 2, y0 - h * 0.06), w * 0.01, BRASS)
            draw = ImageDraw.Draw(canvas)
    return vignette(canvas, 0.45)


# --- The studio: brass orbits around the four games' colours ---------------------------------

def studio(size, seed):
    w, h = size
    canvas = vertical_gradient(size, shade(GROUND, 0.7), GROUND_2)
    canvas = glow(canvas, (w * 0.62, h * 0.5), w * 0.4, shade(BRASS, 0.35))
    cx, cy = w * 0.62, h * 0.5
    rings = Image.new('L', size, 0)
    draw = ImageDraw.Draw(rings)
    for k in range(1, 9):
        r = h * 0.07 * k
        draw.ellipse((cx - r * 1.6, cy - r, cx + r * 1.6, cy + r), outline=255 if k % 3 == 0 else 110, width=2 * SCALE)
    canvas = paint(canvas, rings.filter(ImageFilter.GaussianBlur(SCALE * 6)), BRASS, 0.5)
    canvas = paint(canvas, rings, mix(BRASS, TEXT, 0.2), 0.8)
    draw = ImageDraw.Draw(canvas)
    # Diagonal bands, the studio's mark language.
    for k in range(5):
        x = w * (0.08 + k * 0.05)
        draw.polygon([(x, h), (x + w * 0.02, h), (x + w * 0.22, 0), (x + w * 0.2, 0)], fill=mix(GROUND_2, BRASS, 0.08 + 0.04 * k))
    rng = random.Random(seed)
    for k, color in enumerate([QHR, BG, LR, SWD, KW]):
        angle = rng.uniform(0, math.tau)
        ring = 3 + k
        r = h * 0.07 * ring
        x, y = cx + math.cos(angle) * r * 1.6, cy + math.sin(angle) * r
        canvas = glow(canvas, (x, y), w * 0.035, color)
        draw = ImageDraw.Draw(canvas)
        d = w * 0.008
        draw.ellipse((x - d, y - d, x + d, y + d), fill=mix(color, TEXT, 0.4))
    d = h * 0.09
    draw.polygon([(cx, cy - d), (cx + d * 0.8, cy), (cx, cy + d), (cx - d * 0.8, cy)], fill=BRASS)
    draw.polygon([(cx, cy - d * 0.45), (cx + d * 0.36, cy), (cx, cy + d * 0.45), (cx - d * 0.36, cy)], fill=shade(GROUND, 0.8))
    return vignette(canvas, 0.4)


PICTURES = [
    # file name, painter, size, seed
    ('hero-qhr.jpg', harbour_map, (2400, 1200), 11),
    ('hero-bg.jpg', market_city, (2400, 1200), 12),
    ('hero-lr.jpg', realms_map, (2400, 1200), 13),
    ('hero-swd.jpg', night_city, (2400, 1200), 14),
    ('hero-alpha.jpg', studio, (2400, 1200), 15),
    ('qhr-map.webp', harbour_map, (1600, 800), 21),
    ('lr-world.webp', realms_map, (1600, 800), 23),
    ('swd-night.jpg', night_city, (1600, 800), 24),
    ('bg-goods.jpg', lambda size, seed: market_city(size, seed, crates=True), (1600, 800), 22),
    ('tf-downtown.jpg', downtown, (1600, 800), 25),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'web', 'src', 'assets')
    os.makedirs(out, exist_ok=True)
    only = set(sys.argv[2:])
    for name, painter, (w, h), seed in PICTURES:
        if only and name not in only:
            continue
        picture = painter((w * SCALE, h * SCALE), seed).resize((w, h), Image.LANCZOS)
        picture = grain(picture, seed)
        path = os.path.join(out, name)
        if name.endswith('.webp'):
            picture.save(path, 'WEBP', quality=80, method=6)
        else:
            # Baseline, not progressive: decoding a progressive JPEG holds every coefficient of the
            # picture at once (megabytes for a hero), in the web view and in the launcher, which
            # scales pictures down for the page.
            picture.save(path, 'JPEG', quality=82, optimize=True, progressive=False, subsampling='4:2:0')
        print(f'{name}: {os.path.getsize(path) // 1024} KiB')


if __name__ == '__main__':
    main()
