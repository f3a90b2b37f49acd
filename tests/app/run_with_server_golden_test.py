#!/usr/bin/env python3
"""The runs against the local server compare a frame dump with a golden
picture (run_with_server.py --golden): the dump as the program writes it
(24-bit, rows bottom-up or top-down) or a rectangle of it matches the golden
pixel for pixel, a single pixel off fails and leaves this run's picture
beside the dump, and QM_REFRESH_GOLDEN=1 rewrites the golden. Two dumps
show what falls (--falls) and the same or other pixels in a rectangle
(--same, --differ), and the server's refusals fail a run unless a script
names them.

Usage: run_with_server_golden_test.py --work DIR
"""
import argparse
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_with_server  # noqa: E402


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def write_bmp(path, width, height, rgb, top_down):
    """A 24-bit BMP as the program's frame dump writes it."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            r, g, b = rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (stride - width * 3))
    if not top_down:
        rows.reverse()
    body = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, 24, 0, len(body), 0, 0,
                       0, 0)
    with open(path, "wb") as f:
        f.write(header + info + body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    width, height = 7, 5
    picture = b"".join(bytes(((i % width) * 30, (i // width) * 50, i)) for i in range(width * height))
    golden = os.path.join(work, "golden", "frame.png")
    part_golden = os.path.join(work, "golden", "part.png")
    actual = os.path.join(work, "frame.actual.png")
    os.environ.pop("QM_REFRESH_GOLDEN", None)

    dump = os.path.join(work, "frame.bmp")
    write_bmp(dump, width, height, picture, top_down=False)
    problem = run_with_server.compare_golden(dump, golden, None, work)
    if not problem or "QM_REFRESH_GOLDEN=1" not in problem:
        fail("a missing golden is not reported: %r" % problem)
    os.environ["QM_REFRESH_GOLDEN"] = "1"
    if run_with_server.compare_golden(dump, golden, None, work) is not None:
        fail("the golden was not rewritten")
    if run_with_server.compare_golden(dump, part_golden, (2, 1, 3, 2), work) is not None:
        fail("the rectangle's golden was not rewritten")
    os.environ.pop("QM_REFRESH_GOLDEN")
    part = b"".join(picture[((1 + y) * width + 2) * 3:((1 + y) * width + 5) * 3] for y in range(2))
    if run_with_server.read_png(part_golden) != (3, 2, part):
        fail("the rectangle's golden does not hold the rectangle")

    one_off = bytearray(picture)
    one_off[(4 * width + 6) * 3 + 1] ^= 1  # the bottom right pixel, outside the rectangle
    cases = [
        # name, picture, rows top-down, golden, rectangle, a problem naming this or None
        ("the same picture, bottom-up", picture, False, golden, None, None),
        ("the same picture, top-down", picture, True, golden, None, None),
        ("one pixel off", bytes(one_off), False, golden, None, "1 pixels of frame.bmp differ"),
        ("one pixel off outside the rectangle", bytes(one_off), True, part_golden, (2, 1, 3, 2), None),
        ("a rectangle of another size", picture, False, part_golden, (2, 1, 3, 3), "is 3 x 3"),
        ("a rectangle outside the dump", picture, False, part_golden, (5, 1, 3, 2), "lies outside"),
    ]
    for name, rgb, top_down, png, rectangle, expected in cases:
        if os.path.exists(actual):
            os.remove(actual)
        write_bmp(dump, width, height, rgb, top_down)
        problem = run_with_server.compare_golden(dump, png, rectangle, work)
        if expected is None and problem is not None:
            fail("%s: %s" % (name, problem))
        if expected is not None and (problem is None or expected not in problem):
            fail("%s: expected a problem naming %r, got %r" % (name, expected, problem))
    # The failing comparison left this run's picture beside the dump.
    write_bmp(dump, width, height, bytes(one_off), False)
    run_with_server.compare_golden(dump, golden, None, work)
    if run_with_server.read_png(actual) != (width, height, bytes(one_off)):
        fail("the picture that differs is not left as %s" % actual)
    check_refusals()
    check_falls()
    check_between(work)
    print("passed")


def check_between(work):
    """--same and --differ: the pixels of the rectangle that differ between two
    dumps, a bottom-up and a top-down one alike; a dump missing or a
    rectangle outside them is a problem, not a count."""
    width, height = 8, 6
    first = bytearray(b"\x10\x20\x30" * width * height)
    changed = bytearray(first)
    at = (4 * width + 5) * 3
    changed[at:at + 3] = b"\xff\xff\xff"
    write_bmp(os.path.join(work, "a.bmp"), width, height, bytes(first), False)
    write_bmp(os.path.join(work, "a_down.bmp"), width, height, bytes(first), True)
    write_bmp(os.path.join(work, "b.bmp"), width, height, bytes(changed), True)
    for check, expected in (("a.bmp:a_down.bmp@0,0,8,6", (0, None)), ("a.bmp:b.bmp@0,0,8,6", (1, None)),
                            ("a.bmp:b.bmp@5,4,1,1", (1, None)), ("a.bmp:b.bmp@0,0,5,6", (0, None)),
                            ("a.bmp:gone.bmp@0,0,1,1", (0, "a dump is missing or unreadable")),
                            ("a.bmp:b.bmp@4,0,5,6", (0, "the rectangle does not lie in both dumps"))):
        found = run_with_server.pixels_between(work, check)
        if found != expected:
            fail("%s: expected %r, got %r" % (check, expected, found))


def check_refusals():
    """A refusal in the server log fails the run unless a script names that
    request and rule as expected; a refusal of the same request by another
    rule, or of another request by the same rule, still fails."""
    script = "click 1 2\n# the server refuses: 5/9/2 [npc-zero]\n  # the server refuses: 8 [slot-empty]\nquit\n"
    expected = run_with_server.read_expected_refusals(script)
    if expected != [("5/9/2", "npc-zero"), ("8", "slot-empty")]:
        fail("the expected refusals read are %r" % expected)
    log = ["c2 <- 5/9/2 refused [npc-zero]: the NPC id is 0",
           "c2 <- 5/9/2 refused [npc-out-of-reach]: Marshal at 20,19 is 9 tiles from the player at 12,12",
           "c2 <- 5/9/1 refused [npc-zero]: the NPC id is 0",
           "c2 <- 8 refused [slot-empty]: bag slot 4 holds nothing",
           "c2 <- 14/0 a chat line that says refused [npc-zero] is no refusal",
           "c2 <- 8 drops 1 Wild Herb from slot 0 at 18,24: object 600000"]
    unexpected = run_with_server.unexpected_refusals(log, expected)
    if unexpected != [log[1], log[2]]:
        fail("the unexpected refusals found are %r" % unexpected)


def check_falls():
    """--falls: the streaks lit over black in the first dump stand lower in
    the second; streaks that stand still, rise or go, or too few to tell,
    fail the run."""
    width, height = 60, 80
    streaks = [(5, 10), (20, 30), (40, 12), (33, 50), (12, 44)]

    def frame(shift_x, shift_y, kept=len(streaks)):
        rgb = bytearray(width * height * 3)
        for x, y in streaks[:kept]:
            for k in range(6):  # a streak up and a little right from its point
                px, py = x + shift_x + k // 3, y + shift_y - k
                rgb[(py * width + px) * 3:(py * width + px) * 3 + 3] = bytes((222, 222, 222))
        return width, height, bytes(rgb)

    rectangle = (0, 0, width, height)
    cases = [
        # name, second dump, a problem naming this or None
        ("fallen 12 down and 2 left", frame(-2, 12), None),
        ("fallen, one streak splashed", frame(-2, 12, kept=4), None),
        ("standing still", frame(0, 0), "do not fall"),
        ("risen", frame(2, -12), "do not fall"),
        ("gone", frame(0, 0, kept=1), "do not fall"),
    ]
    for name, second, expected in cases:
        problem = run_with_server.fall_problem(frame(0, 0), second, rectangle)
        if expected is None and problem is not None:
            fail("falls, %s: %s" % (name, problem))
        if expected is not None and (problem is None or expected not in problem):
            fail("falls, %s: expected a problem naming %r, got %r" % (name, expected, problem))
    problem = run_with_server.fall_problem(frame(0, 0, kept=2), frame(-2, 12, kept=2), rectangle)
    if problem is None or "only 12 pixels are lit" not in problem:
        fail("falls: two streaks are too few to tell, got %r" % problem)
    if "lies outside" not in (run_with_server.fall_problem(frame(0, 0), frame(0, 0), (50, 0, 20, 10)) or ""):
        fail("falls: a rectangle outside the dumps is not reported")


if __name__ == "__main__":
    main()
