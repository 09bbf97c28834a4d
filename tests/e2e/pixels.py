#!/usr/bin/env python3
"""pixels.py: counts of a screenshot's pixels in rectangles, for the end-to-end screenshot tests.

    pixels.py SHOT.png X Y W H near R,G,B [TOLERANCE]   pixels within TOLERANCE (default 24) of the colour
    pixels.py SHOT.png X Y W H not R,G,B [TOLERANCE]    pixels farther than TOLERANCE from the colour
    pixels.py SHOT.png X Y W H bright LEVEL              pixels whose brightest channel is at least LEVEL
    pixels.py SHOT.png X Y W H centre not R,G,B [TOL]    "cx cy": the mean place of the pixels of "not"

Each prints one line (a count, or a place; "none" when no pixel matches). The rectangle is clipped to
the picture. The picture is read through ImageMagick's convert as raw RGB bytes.
"""
import subprocess
import sys


def load(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
    width, height = (int(v) for v in size.stdout.split())
    raw = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    return width, height, raw


def main(argv):
    path, x, y, w, h, how = argv[1], int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]), argv[6]
    width, height, raw = load(path)
    x0, y0, x1, y1 = max(0, x), max(0, y), min(width, x + w), min(height, y + h)
    rest = argv[7:]
    centre = how == "centre"
    if centre:
        how, rest = rest[0], rest[1:]
    if how == "bright":
        level = int(rest[0])
        test = lambda r, g, b: max(r, g, b) >= level
    else:
        want = [int(v) for v in rest[0].split(",")]
        tolerance = int(rest[1]) if len(rest) > 1 else 24
        near = lambda r, g, b: abs(r - want[0]) <= tolerance and abs(g - want[1]) <= tolerance and abs(b - want[2]) <= tolerance
        test = near if how == "near" else (lambda r, g, b: not near(r, g, b))
    count = sx = sy = 0
    for py in range(y0, y1):
        row = py * width * 3
        for px in range(x0, x1):
            at = row + px * 3
            if test(raw[at], raw[at + 1], raw[at + 2]):
                count += 1
                sx += px
                sy += py
    if centre:
        print("none" if count == 0 else "%d %d" % (round(sx / count), round(sy / count)))
    else:
        print(count)


if __name__ == "__main__":
    main(sys.argv)
