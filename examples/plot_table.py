#!/usr/bin/env python3
"""Draws a table that zp5 wrote as an SVG plot: the 256 entries against the
exact values they were rounded from, over the address. Where the values leave
0 to 255 the entries wrap modulo 256, and the plot shows it at a glance.

    plot_table.py TABLE SVG          write SVG from the rows of TABLE
    plot_table.py --check TABLE SVG  fail unless SVG is what TABLE gives

Only the standard library is used; the drawing is the same on every host.
"""
import re
import sys

ROWS = 256
# A row: three spaces, the entry, a comma except on the last row, a tab,
# "/* ", the exact value, a tab and "*/".
ROW = re.compile(rb"^   (\d{1,3}),?\t/\* ([^\t]+)\t\*/\r?$")

WIDTH, HEIGHT = 640, 360
LEFT, RIGHT, TOP, BOTTOM = 56, 16, 52, 44


def read_rows(path):
    entries, values = [], []
    with open(path, "rb") as table:
        for line in table.read().split(b"\n"):
            match = ROW.match(line)
            if match:
                entries.append(int(match.group(1)))
                values.append(float(match.group(2)))
    if len(entries) != ROWS:
        raise SystemExit(f"{path}: {len(entries)} rows, not {ROWS}")
    return entries, values


def nice_step(span):
    """The tick step, 1, 2 or 5 times a power of ten, for about five ticks."""
    raw = span / 5
    power = 10 ** len(str(int(raw))) / 10 if raw >= 1 else 1.0
    while power > raw:
        power /= 10
    for factor in (1, 2, 5, 10):
        if power * factor >= raw:
            return power * factor
    return power * 10


def number(x):
    return f"{x:.1f}".rstrip("0").rstrip(".")


def plot(title, entries, values):
    low = min(min(entries), min(values))
    high = max(max(entries), max(values))
    step = nice_step(high - low or 1)
    low = step * (low // step)
    high = step * -(-high // step)
    inner_w, inner_h = WIDTH - LEFT - RIGHT, HEIGHT - TOP - BOTTOM

    def x_of(address):
        return LEFT + inner_w * address / (ROWS - 1)

    def y_of(value):
        return TOP + inner_h * (high - value) / (high - low)

    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
        f'viewBox="0 0 {WIDTH} {HEIGHT}" font-family="sans-serif" font-size="12">',
        f'<rect width="{WIDTH}" height="{HEIGHT}" fill="white"/>',
        f'<text x="{WIDTH / 2}" y="18" text-anchor="middle" font-size="14">{title}</text>',
    ]
    tick = low
    while tick <= high + step / 2:
        y = number(y_of(tick))
        out.append(f'<line x1="{LEFT}" y1="{y}" x2="{WIDTH - RIGHT}" y2="{y}" stroke="#ddd"/>')
        out.append(f'<text x="{LEFT - 6}" y="{y}" dy="4" text-anchor="end">{number(tick)}</text>')
        tick += step
    for address in (0, 64, 128, 192, 255):
        x = number(x_of(address))
        out.append(f'<line x1="{x}" y1="{TOP + inner_h}" x2="{x}" y2="{TOP + inner_h + 4}" '
                   'stroke="black"/>')
        out.append(f'<text x="{x}" y="{TOP + inner_h + 18}" text-anchor="middle">{address}</text>')
    out.append(f'<rect x="{LEFT}" y="{TOP}" width="{inner_w}" height="{inner_h}" fill="none" '
               'stroke="black"/>')
    out.append(f'<text x="{LEFT + inner_w / 2}" y="{HEIGHT - 8}" text-anchor="middle">address</text>')
    points = " ".join(f"{number(x_of(a))},{number(y_of(v))}" for a, v in enumerate(values))
    out.append(f'<polyline points="{points}" fill="none" stroke="#d62728" stroke-width="1.5"/>')
    for address, entry in enumerate(entries):
        out.append(f'<circle cx="{number(x_of(address))}" cy="{number(y_of(entry))}" r="1.6" '
                   'fill="#1f77b4"/>')
    legend_y = TOP - 14
    out.append(f'<circle cx="{LEFT + 6}" cy="{legend_y}" r="3" fill="#1f77b4"/>')
    out.append(f'<text x="{LEFT + 14}" y="{legend_y + 4}">entry (0 to 255)</text>')
    out.append(f'<line x1="{LEFT + 130}" y1="{legend_y}" x2="{LEFT + 150}" y2="{legend_y}" '
               'stroke="#d62728" stroke-width="1.5"/>')
    out.append(f'<text x="{LEFT + 156}" y="{legend_y + 4}">exact value</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main(argv):
    check = len(argv) == 4 and argv[1] == "--check"
    if len(argv) != 3 and not check:
        raise SystemExit(__doc__)
    table, svg = argv[-2], argv[-1]
    name = re.sub(r"\.expected(\.[^./]*)$", r"\1", table.replace("\\", "/").split("/")[-1])
    drawn = plot(name, *read_rows(table))
    if not check:
        with open(svg, "w", encoding="utf-8", newline="\n") as out:
            out.write(drawn)
        return 0
    with open(svg, encoding="utf-8", newline="") as committed:
        if committed.read() != drawn:
            print(f"{svg} is not the plot of {table}; run: examples/plot_table.py {table} {svg}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
