#!/usr/bin/env python3
"""pixels.py: counts of a screenshot's pixels in rectangles, for the end-to-end screenshot tests.

    pixels.py SHOT.png X Y W H near R,G,B [TOLERANCE]   pixels within TOLERANCE (default 24) of the colour
    pixels.py SHOT.png X Y W H not R,G,B [TOLERANCE]    pixels farther than TOLERANCE from the colour
    pixels.py SHOT.png X Y W H bright LEVEL              pixels whose brightest channel is at least LEVEL
    pixels.py SHOT.png X Y W H centre not R,G,B [TOL]    "cx cy": the mean place of the pixels of "not"

Each prints one line (a count, or a place; "none" when no pixel matches). The rectangle is clipped to
the picture. The picture is read through ImageMagick's convert as a PPM image.
"""
import os
import subprocess
import sys


def load(path):
    # One thread: ImageMagick's worker threads only wait on each other on a busy machine.
    env = dict(os.environ, MAGICK_THREAD_LIMIT="1")
    ppm = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "ppm:-"], capture_output=True, check=True,
                         env=env).stdout
    # "P6 <width> <height> 255" and one whitespace byte, then the RGB bytes.
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        end = at
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, ppm[at + 1:]


def plane(raw, width, x0, y0, x1, y1, channel):
    """The channel's bytes of the rectangle, row after row."""
    return b"".join(raw[(y * width + x0) * 3 + channel:(y * width + x1) * 3:3] for y in range(y0, y1))


def table(test):
    """A translation table: byte value v becomes 1 when test(v), else 0."""
    return bytes(1 if test(v) else 0 for v in range(256))


def combine(planes, both):
    """Pixel by pixel AND (both) or OR of planes of 0/1 bytes, as one such plane."""
    n = len(planes[0])
    value = int.from_bytes(planes[0], "big")
    for p in planes[1:]:
        other = int.from_bytes(p, "big")
        value = value & other if both else value | other
    return value.to_bytes(n, "big")


def main(argv):
    path, x, y, w, h, how = argv[1], int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]), argv[6]
    width, height, raw = load(path)
    x0, y0, x1, y1 = max(0, x), max(0, y), min(width, x + w), min(height, y + h)
    rest = argv[7:]
    centre = how == "centre"
    if centre:
        how, rest = rest[0], rest[1:]
    if x1 <= x0 or y1 <= y0:
        print("none" if centre else 0)
        return
    planes = [plane(raw, width, x0, y0, x1, y1, c) for c in range(3)]
    if how == "bright":
        level = int(rest[0])
        bright = table(lambda v: v >= level)
        mask = combine([p.translate(bright) for p in planes], False)
    else:
        want = [int(v) for v in rest[0].split(",")]
        tolerance = int(rest[1]) if len(rest) > 1 else 24
        mask = combine([planes[c].translate(table(lambda v, c=c: abs(v - want[c]) <= tolerance)) for c in range(3)], True)
        if how == "not":
            mask = mask.translate(table(lambda v: v == 0))
    count = mask.count(1)
    if not centre:
        print(count)
        return
    if count == 0:
        print("none")
        return
    rw = x1 - x0
    sx = sum((x0 + i) * mask[i::rw].count(1) for i in range(rw))
    sy = sum((y0 + j) * mask[j * rw:(j + 1) * rw].count(1) for j in range(y1 - y0))
    print("%d %d" % (round(sx / count), round(sy / count)))


if __name__ == "__main__":
    main(sys.argv)
