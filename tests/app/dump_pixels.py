#!/usr/bin/env python3
"""Checks named pixels of a frame dump the program wrote (a 24-bit BMP).

  dump_pixels.py FILE.bmp [--size WxH] NAME@X,Y=RRGGBB ...

Each NAME@X,Y=RRGGBB is a pixel (x right, y down from the top left corner)
that must hold the colour; --size is the frame's width and height. Prints
"passed", or each pixel that differs and exits 1.
"""
import struct
import sys


def read_bmp(path):
    """(width, height, pixel(x, y) -> "rrggbb") of a 24-bit BMP; None when it is none."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 54 or data[:2] != b"BM":
        return None
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    if bits != 24 or width <= 0 or height == 0:
        return None
    stride = (width * 3 + 3) & ~3
    rows = abs(height)
    if len(data) < offset + stride * rows:
        return None

    def pixel(x, y):
        row = rows - 1 - y if height > 0 else y  # a positive height stores the bottom row first
        at = offset + row * stride + x * 3
        blue, green, red = data[at:at + 3]
        return "%02x%02x%02x" % (red, green, blue)

    return width, rows, pixel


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
        print("FAILED: %s is no 24-bit BMP" % path)
        return 1
    width, height, pixel = image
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
