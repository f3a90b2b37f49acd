#!/usr/bin/env python3
"""Checks named pixels of a frame dump the program wrote (a 24-bit BMP).

  dump_pixels.py FILE.bmp [--size WxH] NAME@X,Y=RRGGBB ...

Each NAME@X,Y=RRGGBB is a pixel (x right, y down from the top left corner)
that must hold the colour; --size is the frame's width and height. Prints
"passed", or each pixel that differs and exits 1.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_with_server import read_bmp  # noqa: E402


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    path, checks, size = args[0], [], None
    rest = args[1:]
    while rest:
        word = rest.pop(0)
        if word == "--size" and rest:
            size = tuple(int(v) for v in rest.pop(0).split("x"))
        else:
            checks.append(word)
    image = read_bmp(path)
    if image is None:
        print("FAILED: %s is no 24- or 32-bit BMP" % path)
        return 1
    width, height, rgb = image

    def pixel(x, y):
        at = (y * width + x) * 3
        return "%02x%02x%02x" % tuple(rgb[at:at + 3])

    problems = []
    if size and size != (width, height):
        problems.append("the frame is %dx%d, expected %dx%d" % (width, height, size[0], size[1]))
    for check in checks:
        name, place = check.split("@", 1)
        point, colour = place.split("=", 1)
        x, y = (int(v) for v in point.split(","))
        if not (0 <= x < width and 0 <= y < height):
            problems.append("%s: %d,%d lies outside the frame" % (name, x, y))
        elif pixel(x, y) != colour.lower():
            problems.append("%s: %d,%d is %s, expected %s" % (name, x, y, pixel(x, y), colour.lower()))
    for problem in problems:
        print("FAILED: " + problem)
    if problems:
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
