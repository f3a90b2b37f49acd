#!/usr/bin/env python3
"""Runs the program headless on fresh demo data against the local server.

Makes the demo data with scripts/make_demo_data, starts qmserver on a free
port (with its log), runs quillmarrow with the dummy video and audio drivers,
/ADDR, /PORT and /ACCOUNT (tester, a new account, unless --account names
another) and an autopilot script (QM_INPUT_SCRIPT),
stops the server and checks what the run left:

  --account NAME       the account the program logs in with (tester; demo is
                       the sample world's account of Ardent)
  --scenes K,K,...     the scene log of the autopilot, exactly
  --requests R;R;...   lines of the server log ("c2 <- 43 Tester"), each after
                       the one before it, whole; one that ends in " ..." is
                       the start of the line up to a space, colon, semicolon
                       or comma ("c2 <- 5/0 ..." is "c2 <- 5/0 opens NPC 1",
                       not "c2 <- 5/01")
  --absent M|R|...     after the first line of the server log that matches M
                       (as --requests matches), no line matches any of the
                       R that follow it (what the program must not have
                       asked once M came: a walk while the field leaves);
                       a log without M fails too. May be given more than once
  --dumps              every frame the script dumped (*.bmp) is not black
  --golden DUMP=PNG[@X,Y,W,H]
                       the dump (or its rectangle at X,Y of W x H pixels) is
                       the golden picture PNG (a path below --source) pixel for
                       pixel, as the suite's in-process goldens are; a picture
                       that differs is written beside the dump as
                       <PNG's name>.actual.png and fails the run.
                       QM_REFRESH_GOLDEN=1 rewrites the golden instead (look at
                       it before committing). Implies --dumps.
  --pixel DUMP:X,Y=RRGGBB  the dumped frame's pixel at (X, Y) has the colour
                       (what the screen shows where the check names it)
  --falls A:B@X,Y,W,H  what is lit in the rectangle (over black) of dump A
                       stands lower in dump B: the shift that lays the most of
                       A's lit pixels on B's goes down and lays a quarter
                       of them (drops splash and new ones come)
                       (rain falling, two frames apart)
  --same A:B@X,Y,W,H   the rectangle shows the same pixels in dumps A and B
                       (what stays still between two frames, as an icon
                       that no longer blinks)
  --differ A:B@X,Y,W,H the rectangle shows other pixels in dump B than in A
                       (what was laid out anew, as keys put in new places)
  --option N=V         byte N of the options block is V for the run (the
                       QuillOption.DAT written holds the defaults before it)
  --switch NAME=V      the program's command line also holds /NAME V (e.g.
                       BGMOFF=1: the music switched off, which no options
                       file can do: the program clears it at every start)
  --contains GLOB=TEXT a file of the data folder matching GLOB holds TEXT
  --saved-option N=V   byte N of the options block is V in QuillOption.DAT
                       after the run
  --files GLOB=N       exactly N files of the data folder match GLOB
  --world-lines FILE   lines added to the sample world's world.txt for this run
  --names GLOB=FILES   a file matching GLOB names every file matching FILES
  --resolution WxH     800x600 (the default) or 1024x768, the screen the
                       program runs on
  --opened URL;URL...  the program asked the system to open exactly these
                       addresses, in this order (none without it): a stand-in
                       for the page opener (xdg-open) comes first on PATH and
                       records each call instead of starting a browser
  --any-refusals       the server may refuse any request (hostile mode)
  the server refused no request ("<- NAME refused [RULE]: ..." in its log)
  but those a script names as expected, each in a line of its own:
      # the server refuses: NAME [RULE]
  (NAME as the log gives it, "5/9/2"; the line matches a refusal of that
  request by that rule; a request logged "not served" is refused by the
  rule not-served);
  the program's exit status is 0, no receiver let a record go unread
  ("UNREAD RECORD" on standard error), and it showed no message box (without a
  display each box is a "caption: text" line on standard error), unless
  --allow-boxes (a hostile server may name maps and files the data lacks).

  --second-account NAME  a second program plays beside the first against the
                       same server, logged in as NAME, with the scripts of
                       --second-script (played one after the other): on a copy
                       of the first's data folder (WORK/second/data), with its
                       own home and, when its scripts take the X hand, its own
                       Xvfb. It starts once the first's character has entered
                       the field (the server log's first "<- 43"), so that the
                       first's connections are c1 and c2 and its character the
                       server's first id, 1000; the second's c3, c4 and 1001.
                       Its dumps land in WORK/second (name them "second/NAME"
                       in --golden, --pixel, --same and --differ), and it is
                       checked as the first is: its exit status, message boxes,
                       records no receiver read, refusals its scripts do not
                       name and black dumps.
A script with a line "hand x" plays (from that line on) through the X hand:
the run starts a private Xvfb (a free display number, chosen by Xvfb itself
through -displayfd, so runs side by side never share one; a screen of
XVFB_SCREEN, larger than 1024 x 768; -nolisten tcp), runs the program with
SDL_VIDEODRIVER=x11 on it (the audio stays dummy), and stops it after
(its output in xvfb.log).

Everything the run made (data folder, logs, dumps) stays in --work.
Extra arguments after -- go to qmserver (--hostile 60 --from field).
"""
import argparse
import glob
import os
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time
import zlib

# 127.0.0.1 as the command line's number: the address in network order read as
# a number (the bytes 127, 0, 0, 1 in memory).
SERVER_ADDRESS = str(0x0100007F)


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def pixel(path, x, y):
    """The colour RRGGBB of the 24- or 32-bit BMP's pixel; None outside it or
    when the file is no such picture."""
    try:
        image = read_bmp(path)
    except OSError:
        return None
    if image is None:
        return None
    width, height, rgb = image
    if not (0 <= x < width and 0 <= y < height):
        return None
    at = (y * width + x) * 3
    return "%02X%02X%02X" % tuple(rgb[at:at + 3])


def dark(path):
    """True when every pixel of the 24-bit BMP is black."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 54 or data[:2] != b"BM":
        return True
    offset = struct.unpack_from("<I", data, 10)[0]
    return not any(data[offset:])


def read_bmp(path):
    """(width, height, rgb bytes top row first) of a 24- or 32-bit BMP; None
    for anything else."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 54 or data[:2] != b"BM":
        return None
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits, compression = struct.unpack_from("<HI", data, 28)
    if bits not in (24, 32) or compression not in (0, 3) or width <= 0 or height == 0:
        return None
    rows = abs(height)
    step = bits // 8
    stride = (width * step + 3) & ~3
    if offset + stride * rows > len(data):
        return None
    rgb = bytearray()
    for y in range(rows):
        at = offset + stride * (rows - 1 - y if height > 0 else y)
        row = data[at:at + width * step]
        for x in range(0, len(row), step):
            rgb += bytes((row[x + 2], row[x + 1], row[x]))
    return width, rows, bytes(rgb)


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def write_png(path, width, height, rgb):
    """Writes an 8-bit RGB PNG (atomically)."""
    raw = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))
    data = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def read_png(path):
    """(width, height, rgb bytes) of an 8-bit RGB, non-interlaced PNG; None
    for anything else or a damaged file."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    at, header, idat = 8, None, b""
    while at + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if len(body) != length:
            return None
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        at += 12 + length
    if not header or header[2:] != (8, 2, 0, 0, 0):
        return None
    width, height = header[0], header[1]
    try:
        raw = zlib.decompress(idat)
    except zlib.error:
        return None
    stride = width * 3
    if len(raw) != (stride + 1) * height:
        return None
    out = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - 3] if i >= 3 else 0
            up = previous[i]
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                corner = previous[i - 3] if i >= 3 else 0
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
            elif kind != 0:
                return None
        out += row
        previous = row
    return width, height, bytes(out)


def compare_golden(dump, golden, rectangle, work):
    """Compares the dump (or its rectangle) with the golden PNG; a problem
    text, or None when they match (or the golden was rewritten)."""
    picture = read_bmp(dump)
    if picture is None:
        return "the dump %s is no picture" % os.path.basename(dump)
    width, height, rgb = picture
    if rectangle:
        left, top, w, h = rectangle
        if left < 0 or top < 0 or w <= 0 or h <= 0 or left + w > width or top + h > height:
            return "the rectangle %s lies outside the dump %s" % (rectangle, os.path.basename(dump))
        rgb = b"".join(rgb[((top + y) * width + left) * 3:((top + y) * width + left + w) * 3] for y in range(h))
        width, height = w, h
    if os.environ.get("QM_REFRESH_GOLDEN") == "1":
        write_png(golden, width, height, rgb)
        print("rewrote " + golden)
        return None
    expected = read_png(golden)
    if expected is None:
        return "%s is missing or no 8-bit RGB PNG: run with QM_REFRESH_GOLDEN=1" % golden
    actual = os.path.join(work, os.path.splitext(os.path.basename(golden))[0] + ".actual.png")
    if expected[:2] != (width, height):
        write_png(actual, width, height, rgb)
        return "the picture %s is %d x %d, %s is %d x %d; this run's picture: %s" % (
            os.path.basename(dump), width, height, golden, expected[0], expected[1], actual)
    other = expected[2]
    differing = sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != other[i:i + 3])
    if differing == 0:
        return None
    write_png(actual, width, height, rgb)
    return "%d pixels of %s differ from %s; this run's picture: %s" % (
        differing, os.path.basename(dump), golden, actual)


# How far --falls looks for the shift between the two dumps, across and down.
FALL_REACH_X = 8
FALL_REACH_Y = 24


def lit_pixels(picture, rectangle):
    """The points of the rectangle of the picture (width, height, rgb) that
    are not black."""
    width, _, rgb = picture
    left, top, w, h = rectangle
    lit = set()
    for y in range(top, top + h):
        for x in range(left, left + w):
            at = (y * width + x) * 3
            if rgb[at] or rgb[at + 1] or rgb[at + 2]:
                lit.add((x, y))
    return lit


def fall_problem(first, second, rectangle):
    """What stands lit in the rectangle of the first picture stands lower in
    the second: a problem text, or None. Compared at every shift within the
    reach, the one that lays the most of the first's lit pixels on the
    second's must go down and lay at least a quarter of them: drops
    splash and new ones come, and what stands still lays all of them at no
    shift."""
    pictures = []
    for picture in (first, second):
        if picture is None:
            return "a dump to compare is no picture"
        left, top, w, h = rectangle
        if left < 0 or top < 0 or w <= 0 or h <= 0 or left + w > picture[0] or top + h > picture[1]:
            return "the rectangle %s lies outside a dump" % (rectangle,)
        pictures.append(lit_pixels(picture, rectangle))
    before, after = pictures
    if len(before) < 20:
        return "only %d pixels are lit in the first dump's rectangle" % len(before)
    best = (0, 0, -1)
    for dy in range(-FALL_REACH_Y, FALL_REACH_Y + 1):
        for dx in range(-FALL_REACH_X, FALL_REACH_X + 1):
            laid = sum(1 for x, y in before if (x + dx, y + dy) in after)
            if laid > best[2]:
                best = (dx, dy, laid)
    dx, dy, laid = best
    if dy <= 0 or 4 * laid < len(before):
        return "the %d lit pixels do not fall: %d of them stand on the second dump's moved by %d,%d" % (
            len(before), laid, dx, dy)
    return None


EXPECT_REFUSAL = "# the server refuses:"

# The screen of the X hand's Xvfb: larger than the program's largest window,
# so that the window stands inside it, away from its corner.
XVFB_SCREEN = "1280x1024x24"
XVFB_START_SECONDS = 30


def uses_x_hand(text):
    """The script takes the X hand (a line "hand x")."""
    return any(line.split() == ["hand", "x"] for line in text.splitlines())


def start_xvfb(log_path):
    """Starts Xvfb on a display it chooses; (process, ":N"), or fails the run."""
    read_end, write_end = os.pipe()
    log = open(log_path, "w")
    try:
        process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", XVFB_SCREEN,
                                    "-nolisten", "tcp"], pass_fds=(write_end,), stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
    except OSError as error:
        fail("the X hand needs Xvfb (scripts/setup): %s" % error)
    finally:
        os.close(write_end)
        log.close()
    # Xvfb writes the number and its newline apart: read up to the newline.
    number = b""
    deadline = time.monotonic() + XVFB_START_SECONDS
    while not number.endswith(b"\n"):
        left = deadline - time.monotonic()
        ready = select.select([read_end], [], [], max(left, 0))[0] if left > 0 else []
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.endswith(b"\n") or not number.strip().isdigit():
        stop_xvfb(process)
        fail("Xvfb did not start (see %s)" % log_path)
    return process, ":" + number.decode().strip()


def start_x_hand(env, work):
    """Starts the X hand's Xvfb (its output in WORK/xvfb.log) and points the
    program's environment ENV at it; the Xvfb process."""
    xvfb, display = start_xvfb(os.path.join(work, "xvfb.log"))
    env.update(SDL_VIDEODRIVER="x11", DISPLAY=display, XMODIFIERS="@im=none")
    # SDL's x11 driver loads the system's D-Bus library, which keeps an
    # allocation for the life of the process: no leak of the program's.
    suppressions = os.path.join(work, "lsan_x11.supp")
    with open(suppressions, "w") as f:
        f.write("leak:libdbus-1.so\n")
    env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), "suppressions=" + suppressions]))
    env.pop("WAYLAND_DISPLAY", None)
    print("the X hand plays on Xvfb %s" % display)
    return xvfb


def stop_xvfb(process):
    if process.poll() is None:
        process.terminate()
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


# How long the processes the program started may go on after it ends.
HANG_UP_SECONDS = 30
OPENERS_SECONDS = 30


def run_client(command, cwd, env, timeout):
    """Runs the program to its end, then waits for the processes it started:
    the page opener runs beside the program and may record its call after the
    program has ended. Each inherits the write end of a pipe the program is
    given, so the read end ends when the last of them has, whatever they do
    with their output. (status, stdout, stderr, whether they all ended within
    OPENERS_SECONDS); the status is "timed out" for a program that outran
    TIMEOUT seconds."""
    read_end, write_end = os.pipe()
    try:
        try:
            client = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    text=True, errors="replace", timeout=timeout, pass_fds=(write_end,))
            status, out, err = client.returncode, client.stdout, client.stderr
        except subprocess.TimeoutExpired as e:
            status, out, err = "timed out", e.stdout or "", e.stderr or ""
            out = out.decode(errors="replace") if isinstance(out, bytes) else out
            err = err.decode(errors="replace") if isinstance(err, bytes) else err
        finally:
            os.close(write_end)
        deadline = time.monotonic() + OPENERS_SECONDS
        ended = False
        while not ended:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([read_end], [], [], left)
            ended = bool(ready) and not os.read(read_end, 4096)
    finally:
        os.close(read_end)
    return status, out, err, ended


def pixels_between(work, check):
    """(how many pixels of the rectangle differ between dumps A and B, None)
    for a check A:B@X,Y,W,H; (0, a problem text) when it cannot be compared."""
    names, place = check.split("@", 1)
    first, second = (os.path.join(work, n) for n in names.split(":", 1))
    x, y, w, h = (int(v) for v in place.split(","))
    pictures = [read_bmp(n) if os.path.exists(n) else None for n in (first, second)]
    if None in pictures:
        return 0, "a dump is missing or unreadable"
    (wa, ha, a), (wb, hb, b) = pictures
    if (wa, ha) != (wb, hb) or x < 0 or y < 0 or x + w > wa or y + h > ha:
        return 0, "the rectangle does not lie in both dumps"
    return sum(1 for row in range(y, y + h) for col in range(x, x + w)
               if a[(row * wa + col) * 3:(row * wa + col) * 3 + 3] != b[(row * wb + col) * 3:(row * wb + col) * 3 + 3]), None


def clients_still_connected(log_lines):
    """The clients ("c2") the server log shows connected and not yet hung up."""
    connected = set()
    for line in log_lines:
        client, _, text = line.partition(" ")
        if not client.startswith("c") or not client[1:].isdigit():
            continue
        if text.startswith("connected"):
            connected.add(client)
        elif text == "hung up":
            connected.discard(client)
    return connected


def wait_for_hang_ups(server, server_log, seconds):
    """Waits, at most SECONDS, until the running server's log shows every
    client it saw connect hang up."""
    deadline = time.monotonic() + seconds
    while server.poll() is None and time.monotonic() < deadline:
        try:
            with open(server_log, errors="replace") as f:
                if not clients_still_connected(f.read().splitlines()):
                    return
        except OSError:
            return
        time.sleep(0.05)


def read_expected_refusals(script_text):
    """The refusals a script names as expected: ("NAME", "RULE") pairs."""
    found = []
    for line in script_text.splitlines():
        line = line.strip()
        if not line.startswith(EXPECT_REFUSAL):
            continue
        name, _, rule = line[len(EXPECT_REFUSAL):].strip().partition(" ")
        found.append((name, rule.strip().strip("[]")))
    return found


def unexpected_refusals(log_lines, expected):
    """The server log's refusals ("<- NAME refused [RULE]: ...") that no
    expected (NAME, RULE) names. A request the server says it does not serve
    ("<- NAME ... not served") counts as a refusal by the rule not-served."""
    unexpected = []
    for line in log_lines:
        at = line.find(" refused [")
        if at < 0 and "<- " in line and line.endswith("not served"):
            name = line[line.index("<- ") + 3:].split(" ", 1)[0]
            if (name, "not-served") not in expected:
                unexpected.append(line)
            continue
        if at < 0 or "<- " not in line[:at]:
            continue
        name = line[line.index("<- ") + 3:at]
        if " " in name:  # a chat line or a name holding the words
            continue
        rule = line[at + len(" refused ["):].split("]", 1)[0]
        if (name, rule) not in expected:
            unexpected.append(line)
    return unexpected


def request_matches(line, wanted):
    """A line of the server log is the request a run names: the whole line,
    or, for a name ending in " ...", its start up to a word's end. A name
    matched as any start passed "74/6 gives" for "74/6 gives nothing"."""
    if not wanted.endswith(" ..."):
        return line == wanted
    start = wanted[:-4]
    return line == start or (line.startswith(start) and line[len(start)] in " :;,")


def missing_request(log_lines, wanted_list):
    """The first of the requests, in their order, the log lacks; None when
    it holds them all."""
    at = 0
    for wanted in wanted_list:
        while at < len(log_lines) and not request_matches(log_lines[at], wanted):
            at += 1
        if at == len(log_lines):
            return wanted
        at += 1
    return None


def requests_after(log_lines, marker, unwanted):
    """The lines after the first that matches MARKER that match any of
    UNWANTED; None when no line matches MARKER."""
    for at, line in enumerate(log_lines):
        if request_matches(line, marker):
            return [later for later in log_lines[at + 1:]
                    if any(request_matches(later, wanted) for wanted in unwanted)]
    return None


def server_log_problems(server_log, expected, any_refusals, requests, absent=()):
    """What the server log shows wrong: a refusal no script expects (unless
    any_refusals), a request of REQUESTS ("R;R;...") missing or out of order,
    one of ABSENT ("M|R|...") after its marker, or the log itself
    unreadable, since a run without it shows nothing."""
    try:
        with open(server_log, errors="replace") as f:
            log = f.read().splitlines()
    except OSError as error:
        return ["the server log %s cannot be read: %s" % (server_log, error)]
    problems = []
    refused = unexpected_refusals(log, expected)
    if refused and not any_refusals:
        problems.append("the server refused what the scripts do not name as expected (a line "
                        "'# the server refuses: NAME [RULE]' names one):\n" + "\n".join(refused))
    missing = missing_request(log, requests.split(";")) if requests else None
    if missing is not None:
        problems.append("the server log has no %r after the requests before it" % missing)
    for entry in absent:
        marker, *unwanted = entry.split("|")
        found = requests_after(log, marker, unwanted)
        if found is None:
            problems.append("the server log has no %r, after which %r must not come" % (marker, unwanted))
        elif found:
            problems.append("after %r the server log has what must not come:\n%s" % (marker, "\n".join(found)))
    return problems


def make_work(source, tools, work):
    """A new, empty run folder WORK with the demo data in its folder "data"
    (a copy of the set the suite made once, or, run on its own, made here);
    the data folder's path."""
    data = os.path.join(work, "data")
    subprocess.run(["rm", "-rf", work], check=True)
    os.makedirs(work)
    if os.environ.get("QM_DEMO_DATA"):
        # Without the generator's cache, which the program never reads.
        shutil.copytree(os.environ["QM_DEMO_DATA"], data, ignore=shutil.ignore_patterns(".demo_data_cache"))
    else:
        made = subprocess.run([os.path.join(source, "scripts", "make_demo_data"), data, tools],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if made.returncode != 0:
            fail("make_demo_data: " + made.stdout)
    return data


def start_server(tools, data, work, server_args):
    """qmserver on a free port on the data's world, logging to WORK/server.log
    (its own output in WORK/server.out): (process, output file, port)."""
    server_log = os.path.join(work, "server.log")
    server_out = open(os.path.join(work, "server.out"), "w+")
    server = subprocess.Popen([os.path.join(tools, "qmserver"), "--port", "0", "--world",
                               os.path.join(data, "world.txt"), "--log", server_log] + server_args,
                              stdout=server_out, stderr=subprocess.STDOUT)
    port = None
    for _ in range(300):
        server_out.seek(0)
        text = server_out.read()
        if "listening on" in text:
            port = text.split("listening on")[1].split(":")[1].split()[0]
            break
        if server.poll() is not None:
            break
        time.sleep(0.1)
    if port is None:
        server.kill()
        fail("qmserver did not start")
    return server, server_out, port


def stop_server(server, server_log):
    """Stops the server once every client has hung up (its log holds their
    last requests), at most HANG_UP_SECONDS later."""
    wait_for_hang_ups(server, server_log, HANG_UP_SECONDS)
    if server.poll() is None:
        server.send_signal(signal.SIGTERM)
    try:
        server.wait(timeout=30)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def read_golden_option(text):
    """DUMP=PNG[@X,Y,W,H] as (dump, png, rectangle or None)."""
    dump, rest = text.split("=", 1)
    png, _, rectangle = rest.partition("@")
    numbers = tuple(int(n) for n in rectangle.split(",")) if rectangle else None
    if numbers is not None and len(numbers) != 4:
        fail("--golden %s: the rectangle is X,Y,W,H" % text)
    return dump, png, numbers


# The options block's defaults up to the bytes the runs set (a shorter block
# read by the program keeps its defaults for the rest): the switches, and the
# music's and the effects' volumes (little-endian words of 100 at 44 and 48).
OPTION_DEFAULTS = {9: 1, 10: 1, 11: 1, 12: 1, 15: 1, 16: 1, 18: 1, 20: 1, 21: 1, 22: 1, 25: 1, 26: 1,
                   27: 1, 31: 1, 33: 1, 35: 1, 36: 1, 38: 1, 39: 1, 40: 1, 44: 100, 48: 100}
OPTIONS_VERSION = 54


def write_options(path, settings):
    values = dict((int(n), int(v)) for n, v in (s.split("=") for s in settings))
    size = max(values) + 1
    block = bytearray(OPTION_DEFAULTS.get(n, 0) for n in range(size))
    for n, v in values.items():
        block[n] = v
    with open(path, "wb") as f:
        f.write(struct.pack("<I", OPTIONS_VERSION) + bytes(block))


def add_program_arguments(parser):
    """The arguments every run of the program takes: the source, the tools, the program and the run's folder."""
    for name in ("--source", "--tools", "--program", "--work"):
        parser.add_argument(name, required=True)


def program_command(program, port, account, resolution="800x600", switches=()):
    """The program's command line against the local server; 1024 x 768 is its switch "/800600 0"."""
    return ([os.path.abspath(program), "/USE_SERVER", "1", "/WINDOW", "/ADDR", SERVER_ADDRESS, "/PORT", port,
             "/ACCOUNT", account] + (["/800600", "0"] if resolution == "1024x768" else [])
            + [word for switch in switches for word in ("/" + switch.partition("=")[0], switch.partition("=")[2])])


def program_env(script, work, **extra):
    """The program's environment: headless (the X hand moves it onto its own Xvfb), the script, a home of its own."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", QM_INPUT_SCRIPT=script, HOME=work,
               XDG_CONFIG_HOME=os.path.join(work, "config"), **extra)
    env.pop("QM_QUIT_AFTER_FRAMES", None)
    return env


def read_scripts(paths, out_path):
    """Writes the scripts one after the other into OUT_PATH: (the refusals
    they name as expected, whether any takes the X hand)."""
    expected, x_hand = [], False
    with open(out_path, "w") as out:
        for part in paths:
            with open(part) as f:
                text = f.read()
            out.write(text)
            expected += read_expected_refusals(text)
            x_hand = x_hand or uses_x_hand(text)
    return expected, x_hand


def wait_for_entry(server_log, first, seconds):
    """Waits, at most SECONDS, until the server log shows a character entering
    the field (its first "<- 43 NAME") or the thread FIRST (the first
    program) has ended."""
    deadline = time.monotonic() + seconds
    while first.is_alive() and time.monotonic() < deadline:
        try:
            with open(server_log, errors="replace") as f:
                if any(line.split(" ", 2)[1:2] == ["<-"] and line.split(" ")[2:3] == ["43"]
                       for line in f.read().splitlines()):
                    return
        except OSError:
            pass
        time.sleep(0.1)


def program_problems(status, out, err, allow_boxes):
    """What a program's run shows wrong: its exit status, message boxes (unless
    ALLOW_BOXES), records no receiver read."""
    problems = []
    if status != 0:
        problems.append("the program ended with %s; standard error:\n%s" % (status, err))
    # The program's own console notices ("quillmarrow: ...") are no boxes.
    boxes = [line for line in err.splitlines()
             if ": " in line and not line.startswith("autopilot") and not line.startswith("quillmarrow: ")]
    if allow_boxes:
        boxes = []
    unread = [line for line in err.splitlines() if "UNREAD RECORD" in line]
    if unread:
        problems.append("records no receiver read:\n" + "\n".join(unread))
    if boxes:
        problems.append("message boxes:\n" + "\n".join(boxes))
    return problems


def move_dumps(data, work, prefix, problems):
    """Moves the frames dumped into DATA to WORK; their names, PREFIX before
    each; a black one adds a problem."""
    names = []
    for name in sorted(n for n in os.listdir(data) if n.endswith(".bmp")):
        os.replace(os.path.join(data, name), os.path.join(work, name))
        if dark(os.path.join(work, name)):
            problems.append("the dump %s%s is black" % (prefix, name))
        names.append(prefix + name)
    return names


def main():
    parser = argparse.ArgumentParser()
    add_program_arguments(parser)
    parser.add_argument("--script", required=True, action="append",
                        help="autopilot scripts, played one after the other")
    parser.add_argument("--account", default="tester")
    parser.add_argument("--scenes", default="")
    parser.add_argument("--requests", default="")
    parser.add_argument("--absent", action="append", default=[])
    parser.add_argument("--dumps", action="store_true")
    parser.add_argument("--pixel", action="append", default=[])
    parser.add_argument("--falls", action="append", default=[])
    parser.add_argument("--same", action="append", default=[])
    parser.add_argument("--differ", action="append", default=[])
    parser.add_argument("--allow-boxes", action="store_true")
    parser.add_argument("--any-refusals", action="store_true")
    parser.add_argument("--option", action="append", default=[])
    parser.add_argument("--switch", action="append", default=[])
    parser.add_argument("--contains", action="append", default=[])
    parser.add_argument("--saved-option", action="append", default=[])
    parser.add_argument("--files", action="append", default=[])
    parser.add_argument("--world-lines", action="append", default=[])
    parser.add_argument("--names", action="append", default=[])
    parser.add_argument("--opened", default="")
    parser.add_argument("--golden", action="append", default=[])
    parser.add_argument("--timeout", type=int, default=240)
    # The screen the program runs on: its command line's switch "/800600 0"
    # gives 1024 x 768.
    parser.add_argument("--resolution", choices=["800x600", "1024x768"], default="800x600")
    parser.add_argument("--second-account", default="")
    parser.add_argument("--second-script", action="append", default=[])
    args, server_args = parser.parse_known_args()
    server_args = [a for a in server_args if a != "--"]
    program = os.path.abspath(args.program)
    goldens = [read_golden_option(g) for g in args.golden]
    tools = os.path.abspath(args.tools)

    work = os.path.abspath(args.work)
    data = make_work(args.source, tools, work)

    if args.option:
        write_options(os.path.join(data, "QuillOption.DAT"), args.option)
    for lines in args.world_lines:
        with open(lines) as f, open(os.path.join(data, "world.txt"), "a") as world:
            world.write("\n" + f.read())

    script = os.path.join(work, "script.txt")
    expected_refusals, x_hand = read_scripts(args.script, script)
    second_work = os.path.join(work, "second")
    second_data = os.path.join(second_work, "data")
    if args.second_account:
        shutil.copytree(data, second_data)
        second_script = os.path.join(second_work, "script.txt")
        second_refusals, second_x_hand = read_scripts(args.second_script, second_script)
        expected_refusals += second_refusals
    server_log = os.path.join(work, "server.log")
    server, server_out, port = start_server(tools, data, work, server_args)

    # The page opener the program starts is a stand-in that only records.
    opener_dir = os.path.join(work, "bin")
    opened_log = os.path.join(work, "opened.txt")
    os.makedirs(opener_dir)
    opener = os.path.join(opener_dir, "xdg-open")
    with open(opener, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> %s\n' % shlex.quote(opened_log))
    os.chmod(opener, 0o755)
    path = opener_dir + os.pathsep + os.environ.get("PATH", "")
    env = program_env(script, work, PATH=path)
    xvfbs = [start_x_hand(env, work)] if x_hand else []
    second_env = None
    if args.second_account:
        second_env = program_env(second_script, second_work, PATH=path)
        if second_x_hand:
            xvfbs.append(start_x_hand(second_env, second_work))
    started = time.time()
    ended = {}

    def play(key, account, cwd, program_env_, after=None):
        if after is not None:
            wait_for_entry(server_log, after, args.timeout)
        ended[key] = run_client(program_command(program, port, account, args.resolution, args.switch), cwd,
                                program_env_, args.timeout)

    try:
        first = threading.Thread(target=play, args=("first", args.account, data, env))
        first.start()
        if args.second_account:
            second = threading.Thread(target=play,
                                      args=("second", args.second_account, second_data, second_env, first))
            second.start()
            second.join()
        first.join()
    finally:
        # What the program sent before it quit may still wait in the server's
        # socket: the server is stopped once it has seen every client hang up
        # (it has read all they sent), so that the log holds the last requests.
        for xvfb in xvfbs:
            stop_xvfb(xvfb)
        stop_server(server, server_log)
    failed_to_run = ("did not run", "", "", True)
    status, out, err, openers_ended = ended.get("first", failed_to_run)
    seconds = time.time() - started
    server_out.seek(0)
    server_text = server_out.read()
    with open(os.path.join(work, "client.out"), "w") as f:
        f.write(out)
    with open(os.path.join(work, "client.err"), "w") as f:
        f.write(err)
    print("client ran %.1f s, status %s; output in %s" % (seconds, status, work))
    print(out)
    print(server_text)

    problems = program_problems(status, out, err, args.allow_boxes)
    if args.second_account:
        second_status, second_out, second_err, second_openers = ended.get("second", failed_to_run)
        openers_ended = openers_ended and second_openers
        with open(os.path.join(second_work, "client.out"), "w") as f:
            f.write(second_out)
        with open(os.path.join(second_work, "client.err"), "w") as f:
            f.write(second_err)
        print("the second program (%s) ended with %s; output in %s" % (args.second_account, second_status,
                                                                          second_work))
        print(second_out)
        problems += ["the second program (%s): %s" % (args.second_account, problem)
                     for problem in program_problems(second_status, second_out, second_err, args.allow_boxes)]
    if args.scenes:
        scenes = [line.split()[2] for line in out.splitlines() if line.startswith("autopilot scene ")]
        if scenes != args.scenes.split(","):
            problems.append("scene log %s, expected %s" % (",".join(scenes), args.scenes))
    problems += server_log_problems(server_log, expected_refusals, args.any_refusals, args.requests, args.absent)
    if not openers_ended:
        problems.append("a process the program started (the page opener) was still running %d s after it"
                        % OPENERS_SECONDS)
    try:
        with open(opened_log, errors="replace") as f:
            opened = f.read().splitlines()
    except OSError:
        opened = []
    expected_opened = args.opened.split(";") if args.opened else []
    if opened != expected_opened:
        problems.append("the page opener was called with %s, expected %s" % (opened, expected_opened))
    if args.dumps or goldens:
        dumps = move_dumps(data, work, "", problems)
        if not dumps:
            problems.append("no frame dumps")
        if args.second_account:
            dumps += move_dumps(second_data, second_work, "second/", problems)
        for dump, png, rectangle in goldens:
            if dump not in dumps:
                problems.append("no dump %s to compare with %s" % (dump, png))
                continue
            problem = compare_golden(os.path.join(work, dump), os.path.join(os.path.abspath(args.source), png),
                                     rectangle, work)
            if problem:
                problems.append(problem)
    for check in args.pixel:
        where, colour = check.split("=", 1)
        name, point = where.split(":", 1)
        x, y = (int(v) for v in point.split(","))
        seen = pixel(os.path.join(work, name), x, y)
        if seen != colour.upper():
            problems.append("the dump %s shows %s at (%d, %d), not %s" % (name, seen, x, y, colour))
    for check in args.falls:
        names, place = check.split("@", 1)
        first, second = (os.path.join(work, n) for n in names.split(":", 1))
        rectangle = tuple(int(v) for v in place.split(","))
        problem = fall_problem(read_bmp(first) if os.path.exists(first) else None,
                               read_bmp(second) if os.path.exists(second) else None, rectangle)
        if problem:
            problems.append("--falls %s: %s" % (check, problem))
    for option, checks in (("--same", args.same), ("--differ", args.differ)):
        for check in checks:
            differ, problem = pixels_between(work, check)
            if problem:
                problems.append("%s %s: %s" % (option, check, problem))
            elif option == "--same" and differ:
                problems.append("--same %s: %d pixels differ" % (check, differ))
            elif option == "--differ" and not differ:
                problems.append("--differ %s: the two dumps show the same pixels there" % check)
    for check in args.contains:
        pattern, text = check.split("=", 1)
        found = False
        for name in glob.glob(os.path.join(data, pattern)):
            with open(name, errors="replace") as f:
                found = found or text in f.read()
        if not found:
            problems.append("no file %s holds %r" % (pattern, text))
    for check in args.saved_option:
        n, v = (int(x) for x in check.split("="))
        try:
            with open(os.path.join(data, "QuillOption.DAT"), "rb") as f:
                saved = f.read()
        except OSError:
            saved = b""
        if len(saved) <= 4 + n or saved[4 + n] != v:
            problems.append("the options file's byte %d is not %d" % (n, v))
    for check in args.files:
        pattern, count = check.split("=", 1)
        found = glob.glob(os.path.join(data, pattern))
        if len(found) != int(count):
            problems.append("%d files match %s, not %s" % (len(found), pattern, count))
    for check in args.names:
        pattern, files = check.split("=", 1)
        texts = []
        for name in glob.glob(os.path.join(data, pattern)):
            with open(name, errors="replace") as f:
                texts.append(f.read())
        for name in glob.glob(os.path.join(data, files)):
            if not any(os.path.basename(name) in text for text in texts):
                problems.append("no file %s names %s" % (pattern, os.path.basename(name)))
    if problems:
        fail("\n".join(problems))
    print("passed")


if __name__ == "__main__":
    main()
