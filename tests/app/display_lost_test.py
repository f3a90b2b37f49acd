#!/usr/bin/env python3
"""The program on an X display that goes away under it ends at once: within
seconds, with its status for a lost display and one line saying so on
standard error, and the player's files as they were.

A first run on SDL's dummy driver writes the options file as a player's
quit does; the second runs on its own Xvfb until it has drawn a frame, then
the display server is stopped. With --box the second run's configuration
names a font file that is not there, so that start-up stops at the system
message box that says so, on the display, with the main window open; the
display server is stopped once the box is up (xwininfo finds its window),
and the program, waiting in the box, must end the same way.

Usage: display_lost_test.py --program QUILLMARROW --work DIR [--data DEMO] [--box]
(the demo data set to run in: QM_DEMO_DATA when not given)
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

# What the program ends with when its display goes (platform/window_native.h).
DISPLAY_LOST_STATUS = 1
LOST_LINE = "the display was lost: the game ends"
# How long the program may take to end once the display server is gone.
END_WITHIN_S = 15
# The player's files: written only as the program quits.
PLAYER_FILES = ["QuillOption.DAT"]
# The system box a missing font stops start-up with: its title.
FONT_BOX_TITLE = "Font Init Error"


def fail(reason):
    print("FAILED: " + reason)
    sys.exit(1)


def start_xvfb():
    """A display server on a free display; its process and the display name."""
    if not shutil.which("Xvfb"):
        fail("Xvfb is not installed")
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    with os.fdopen(read, "rb") as pipe:
        while not number.endswith(b"\n"):
            byte = pipe.read(1)
            if not byte:
                break
            number += byte
    if not number.strip():
        server.kill()
        fail("Xvfb named no display")
    return server, ":" + number.decode().strip()


def box_shown(display, title):
    """Whether a window of the display has the title (the system box's)."""
    try:
        tree = subprocess.run(["xwininfo", "-root", "-tree", "-display", display], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=30).stdout.decode(errors="replace")
    except (OSError, subprocess.TimeoutExpired):
        return False
    return ('"%s"' % title) in tree


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--data", default=os.environ.get("QM_DEMO_DATA"))
    parser.add_argument("--box", action="store_true")
    args = parser.parse_args()
    if args.box and not shutil.which("xwininfo"):
        fail("xwininfo is not installed (x11-utils)")
    if not args.data:
        fail("no demo data (--data or QM_DEMO_DATA)")
    shutil.rmtree(args.work, ignore_errors=True)
    data = os.path.join(args.work, "data")
    shutil.copytree(args.data, data, ignore=shutil.ignore_patterns(".demo_data_cache"))
    base_env = {k: v for k, v in os.environ.items() if not k.startswith("SDL_")}

    # The player's files, written by a run that quits.
    first = subprocess.run([args.program, "/USE_SERVER", "1", "/WINDOW"], cwd=data, timeout=300,
                           env=dict(base_env, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                                    QM_QUIT_AFTER_FRAMES="20"),
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if first.returncode != 0:
        fail("the first run ended with %d: %s" % (first.returncode, first.stderr.decode(errors="replace")))
    before = {}
    for name in PLAYER_FILES:
        path = os.path.join(data, name)
        if not os.path.isfile(path):
            fail("the first run wrote no " + name)
        with open(path, "rb") as f:
            before[name] = f.read()

    if args.box:
        # The font the configuration names is not there: start-up stops at
        # its box, after the main window has opened.
        config = os.path.join(data, "Cardane.INI")
        with open(config, "rb") as f:
            lines = [line for line in f.read().split(b"\n") if not line.startswith(b"FONT_FILE")]
        lines.insert(0, b"FONT_FILE ./missing-font.ttf")
        with open(config, "wb") as f:
            f.write(b"\n".join(lines))

    server, display = start_xvfb()
    frame = os.path.join(args.work, "frame.bmp")
    err_path = os.path.join(args.work, "program.err")
    with open(err_path, "wb") as err:
        program = subprocess.Popen(
            [args.program, "/USE_SERVER", "1", "/WINDOW"], cwd=data, stdout=subprocess.DEVNULL, stderr=err,
            env=dict(base_env, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                     QM_FRAME_DUMP=frame))
    try:
        limit = time.monotonic() + 240
        if args.box:
            # The program stands in the font's box on the display.
            while not box_shown(display, FONT_BOX_TITLE):
                if program.poll() is not None:
                    fail("the program ended with %d before its box showed" % program.returncode)
                if time.monotonic() > limit:
                    fail("no box \"%s\" showed in 240 s" % FONT_BOX_TITLE)
                time.sleep(0.2)
        else:
            # The program draws frames on the display.
            while not os.path.isfile(frame):
                if program.poll() is not None:
                    fail("the program ended with %d before it drew a frame" % program.returncode)
                if time.monotonic() > limit:
                    fail("the program drew no frame in 240 s")
                time.sleep(0.2)
            time.sleep(1)
        # The display server stops.
        server.send_signal(signal.SIGTERM)
        server.wait(timeout=30)
        gone = time.monotonic()
        try:
            status = program.wait(timeout=END_WITHIN_S)
        except subprocess.TimeoutExpired:
            fail("the program still ran %d s after its display went" % END_WITHIN_S)
        took = time.monotonic() - gone
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        if server.poll() is None:
            server.kill()
            server.wait()

    with open(err_path, "rb") as f:
        lines = f.read().decode(errors="replace").splitlines()
    if status != DISPLAY_LOST_STATUS:
        fail("the program ended with %d, not %d; standard error:\n%s"
             % (status, DISPLAY_LOST_STATUS, "\n".join(lines[-20:])))
    if lines.count(LOST_LINE) != 1:
        fail("standard error does not say once \"%s\":\n%s" % (LOST_LINE, "\n".join(lines[-20:])))
    for name, bytes_before in before.items():
        with open(os.path.join(data, name), "rb") as f:
            if f.read() != bytes_before:
                fail(name + " changed")
    print("the program ended %.1f s after its display went" % took)
    print("passed")


if __name__ == "__main__":
    main()
