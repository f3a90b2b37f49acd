#!/usr/bin/env python3
"""Plays the sample field as a random player would, from a seed, and stops at
the first thing that must always hold and does not.

The program runs on fresh demo data against qmserver (as run_with_server.py
runs it) at 1024 x 768 (--resolution 800x600 for the smaller size) with the
account demo, played with the X hand (its pointer and keys sent through a
private Xvfb, as a player's devices give them; --hand queue posts them on the message queue instead). Its autopilot script goes in
by the way in, then follows its file ("follow"): this driver writes one step
at a time (an input and a pause as a hand makes them), reads the program's
log (each step done, the frames drawn, the top windows shown and hidden) and
the server's ("cN holds STATE", refusals), and checks after each step:

  frames    the program keeps drawing: a new frame within --frame-gap
            seconds (5; CI 10: a sanitised build on a busy machine; 1 on a quiet one), and it never ends but by Quit
  escape    every --escape-every steps, and at the end, Escape pressed a few
            times (six, and one more for each window opened since the way
            in, a box shown again over itself too, which it may close first) shows the system window; at the end its Quit (and the
            question's OK) ends the program with status 0
  held      whenever the server holds the player in a state a window stands
            for (an exchange, a shop's list, a storage or the club's, a
            waiting room, the fight club's queue, a visual event), that
            window (the event) is shown within two seconds; a window gone while the server still holds the player
            there fails the same way
  refusals  the server refused no request by a rule that only a faulty
            client breaks (FAULT_RULES), and served every request
  sanitizer no sanitizer report on standard error

A player's hand: clicks (on the shown windows, the ground around the
character, anywhere), presses where the pointer rests, double clicks, right
clicks, drags slow and fast, the wheel, the window keys I E P S A O L C,
Ctrl+Q (the quick slots), Enter, Tab, Escape, Insert (the held-down
posture), typed text, a chat command typed after the slash, and a bag row
dragged onto the player the server plays (a gift, its question answered by
Enter). A scene change out of the field (the system window's Title or
Characters) is played back in by the way in; the system window's Quit,
chosen at random, ends that program's life and a new one starts.

On a fault it writes WORK/fault.txt (seed, life, step, what failed) and leaves
in that life's folder the script so far as replay.txt (played again by
run_with_server.py --script replay.txt --account demo --resolution 1024x768
--any-refusals (no --resolution for a run at 800 x 600), under the X hand as
it was played), a dump of the last frame (fault.bmp) and both logs
(client.out, client.err, server.log), and ends with status 1.
"""
import argparse
import os
import random
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_with_server as rws  # noqa: E402


# Refusals that a legal hand never causes: the program sent what no window
# of it offers at that moment (an empty or missing slot, an NPC not there, a
# step of the log-in out of order, a request while the server holds the
# player elsewhere). The other rules hang on what only the server knows or
# what a player may choose (a price above the purse, a full bag, a name
# taken, a room not ready, a club that does not exist) and are fine.
FAULT_RULES = {
    "npc-zero", "npc-not-on-map", "npc-no-function", "slot-out-of-range", "slot-empty",
    "slot-holds-other", "amount-below-one", "amount-above-held", "not-in-field", "out-of-order",
    "in-field", "in-trade", "in-event", "in-room", "not-in-room", "not-room-owner", "facing",
    "skill-not-learned",
}

# The server's states and the windows (or the event) that stand for them.
HELD_WINDOWS = {
    "trade": ("ITEM_EXCHANGE_WINDOW",),
    "store": ("TRADE_WINDOW", "NPCHEALWIN"),
    "storage": ("DepositWindow",),
    "club-storage": ("CLUB_DEPOSIT_WINDOW",),
    "room": ("TJS_WAITROOM", "CTF_WAITROOM"),
    "fight-club-wait": ("FightClub_WaitWin", "FightClubCVCWaitWin"),
    "event": (),  # the program plays the visual event ("event 1" in its frame lines)
}
HELD_GRACE_SECONDS = 2.0
# How long a program that stopped drawing is given to end (a sanitizer's
# report is symbolised slowly) before the stop is the fault.
ENDING_SECONDS = 30

# The Escapes that reach the system window from the field, beside one for
# each window opened since the way in (each Escape may close one first).
ESCAPES = 6
# How long an event (an NPC's talk, a visual event) may take to end on its
# own before the Escapes that reach the system window count.
EVENT_END_SECONDS = 90

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: UndefinedBehaviorSanitizer")

WINDOW_KEYS = ["I", "E", "P", "S", "A", "O", "L", "C"]
WORDS = ["hello", "abc", "Ardent", "123", "quill", "x", "ok then"]
# Lines a player may type after the slash: the command words with a name
# after them or alone (the world keeps no chat commands), and a word that is
# none of them (said as a line).
COMMANDS = ["/tell Mira", "/tell Bram hello", "/pm", "/abc"]

# The player the server plays in the sample world (Bram, right of the start).
SERVER_PLAYER = 700000

# The way in for the demo account: title, world list, terms, log-in (any
# password), Ardent chosen, the field once its map is ready.
WAY_IN_TITLE = """wait-scene 4 120000
wait-window Z5_TITLE_WINDOW 60000
wait-frames 45
key Enter
wait-window SELECT_SERVER_WINDOW 60000
wait-pixels 225 184 208 100 FFFF00 130 60000
wait-frames 3
key Enter
wait-window STIPULATION_WIN 60000
wait-frames 10
key Enter
wait-window LOGIN_WINDOW 60000
wait-frames 10
key Tab
type secret
wait-frames 2
key Enter
"""
WAY_IN_SELECT = """wait-scene 3 60000
wait-window CharSelectWindow 60000
wait-frames 45
click 212 180
wait-frames 10
key Enter
wait-scene 0 60000
wait-map-ready 240000
"""


def refused_by_fault(entry):
    """Whether a line of the server's log about one client ("<- NAME refused
    [RULE]: why", its "cN " taken off) is a refusal only a faulty client
    earns: a rule of FAULT_RULES, or a request not served (whatever a
    player's hand chooses, a world serves it or refuses it by a rule of its
    own)."""
    if not entry.startswith("<- "):
        return False
    name, _, rest = entry[3:].partition(" ")
    if rest.startswith("refused ["):
        rule = rest[len("refused ["):].split("]", 1)[0]
    elif rest == "not served":
        rule = "not-served"
    else:
        return False
    return rule == "not-served" or rule in FAULT_RULES


class Fault(Exception):
    def __init__(self, invariant, text):
        super().__init__("%s: %s" % (invariant, text))
        self.invariant = invariant


class Stream(threading.Thread):
    """Reads a pipe's lines into a list (with the time each came) and a file."""

    def __init__(self, pipe, path):
        super().__init__(daemon=True)
        self.pipe, self.path = pipe, path
        self.lines = []
        self.lock = threading.Lock()

    def run(self):
        with open(self.path, "w") as out:
            for line in iter(self.pipe.readline, ""):
                out.write(line)
                out.flush()
                with self.lock:
                    self.lines.append((time.monotonic(), line.rstrip("\n")))

    def since(self, at):
        with self.lock:
            return self.lines[at:], len(self.lines)


class Life:
    """One run of the program, from its start to its Quit (or a fault)."""

    def __init__(self, args, number, rng):
        self.args, self.number, self.rng = args, number, rng
        self.work = os.path.join(os.path.abspath(args.work), "life%d" % number)
        self.data = rws.make_work(args.source, os.path.abspath(args.tools), self.work)
        self.server, self.server_out, port = rws.start_server(os.path.abspath(args.tools), self.data, self.work,
                                                              [])
        self.server_log = os.path.join(self.work, "server.log")
        self.script = os.path.join(self.work, "script.txt")
        with open(self.script, "w") as f:
            f.write("# Random player, seed %d, life %d\n" % (args.seed, number))
            f.write(("hand x\n" if args.hand == "x" else "") + "wait-scene 65535 60000\n" + WAY_IN_TITLE +
                    WAY_IN_SELECT + "follow\n")
        self.lines_written = self.count_lines()
        env = rws.program_env(self.script, self.work)
        self.xvfb = rws.start_x_hand(env, self.work) if args.hand == "x" else None
        self.client = subprocess.Popen(
            rws.program_command(args.program, port, "demo", args.resolution), cwd=self.data, env=env,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
        self.out = Stream(self.client.stdout, os.path.join(self.work, "client.out"))
        self.err = Stream(self.client.stderr, os.path.join(self.work, "client.err"))
        self.out.start()
        self.err.start()
        self.watch()

    def watch(self):
        """What the logs have shown so far: nothing yet."""
        self.out_at = self.err_at = 0
        self.server_at = 0
        self.done = set()
        self.scene = None
        self.windows = {}  # name -> the places (x, y, w, h) of the shown windows of that name
        self.tops = {}  # the same for the top windows alone (what Escape may close)
        self.window_seen = {}  # name -> when it was last shown
        self.shown_order, self.shows = {}, 0  # name -> the count of showings at its last: the later stand above
        self.frame, self.frame_time = -1, time.monotonic()
        self.event, self.event_seen = 0, 0.0
        self.held, self.held_since = set(), {}
        self.held_of = {}  # client ("c2") -> the states the server last said it holds him in
        self.width, self.height = (int(v) for v in self.args.resolution.split("x"))
        self.pointer = (self.width // 2, self.height // 2)
        self.steps = 0
        self.quitting = False
        self.hud = set()

    def count_lines(self):
        with open(self.script) as f:
            return sum(1 for _ in f)

    def write(self, lines):
        """Adds the lines to the script; the line number of the last one."""
        with open(self.script, "a") as f:
            f.write("".join(line + "\n" for line in lines))
        self.lines_written += len(lines)
        return self.lines_written

    def read_logs(self):
        new, self.out_at = self.out.since(self.out_at)
        for when, line in new:
            words = line.split()
            if line.startswith("autopilot done "):
                self.done.add(int(words[2]))
            elif line.startswith("autopilot frame "):
                frame = int(words[2])
                if frame != self.frame:
                    self.frame, self.frame_time = frame, when
                self.event = int(words[4]) if len(words) > 4 else 0
                if self.event:
                    self.event_seen = when
            elif line.startswith("autopilot scene "):
                self.scene = int(words[2])
            elif line.startswith("autopilot shown "):
                self.windows.setdefault(words[2], []).append(tuple(int(v) for v in words[3:7]))
                if words[7:8] == ["top"]:
                    self.tops.setdefault(words[2], []).append(tuple(int(v) for v in words[3:7]))
                self.window_seen[words[2]] = when
                self.shows += 1
                self.shown_order[words[2]] = self.shows
            elif line.startswith("autopilot hidden "):
                place = tuple(int(v) for v in words[3:7])
                for shown in (self.windows, self.tops) if words[7:8] == ["top"] else (self.windows,):
                    places = shown.get(words[2], [])
                    if place in places:
                        places.remove(place)
                        self.window_seen[words[2]] = when
                    if not places:
                        shown.pop(words[2], None)
        new, self.err_at = self.err.since(self.err_at)
        for _, line in new:
            if any(mark in line for mark in SANITIZER_MARKS):
                raise Fault("sanitizer", line)
            if line.startswith("autopilot line ") or line.startswith("autopilot script "):
                raise Fault("frames", "the autopilot failed: " + line)
        try:
            with open(self.server_log, errors="replace") as f:
                f.seek(self.server_at)
                text = f.read()
        except OSError:
            text = ""
        cut = text.rfind("\n") + 1
        self.server_at += len(text[:cut].encode("utf-8", "replace"))
        now = time.monotonic()
        for line in text[:cut].splitlines():
            client, _, rest = line.partition(" ")
            if refused_by_fault(rest):
                raise Fault("refusals", line)
            if rest.startswith("holds "):
                self.held_of[client] = set(rest[len("holds "):].split()) - {"none"}
            elif rest == "hung up":
                # A connection closed (the program left for the title or
                # the character list) holds the player in nothing more.
                self.held_of.pop(client, None)
            else:
                continue
            states = set().union(*self.held_of.values())
            for state in states - self.held:
                self.held_since[state] = now
            self.held = states

    def check(self):
        self.read_logs()
        now = time.monotonic()
        status = self.client.poll()
        if status is not None and not self.quitting:
            self.err.join(5)
            self.read_logs()
            raise Fault("frames", "the program ended with status %s without Quit; standard error ends:\n%s"
                        % (status, self.err_tail()))
        if status is None and self.frame >= 0 and now - self.frame_time > self.args.frame_gap:
            gap = now - self.frame_time
            # A program that dies stops drawing first: its report (a
            # sanitizer's, symbolised slowly) and its end are the fault.
            try:
                status = self.client.wait(timeout=ENDING_SECONDS)
            except subprocess.TimeoutExpired:
                status = None
            self.err.join(5 if status is not None else 0)
            self.read_logs()
            if status == 0 and self.quitting:
                return  # the Quit answered: the program ends, as it should
            if status is not None:
                raise Fault("frames", "the program ended with status %s without Quit; standard error ends:\n%s"
                            % (status, self.err_tail()))
            raise Fault("frames", "no frame drawn for %.1f s (last frame %d)" % (gap, self.frame))
        for state in self.held:
            if now - self.held_since[state] < HELD_GRACE_SECONDS:
                continue
            names = HELD_WINDOWS.get(state, ())
            if state == "event":
                shown = self.event or now - self.event_seen < HELD_GRACE_SECONDS
            else:
                shown = any(n in self.windows or now - self.window_seen.get(n, -100) < HELD_GRACE_SECONDS
                            for n in names)
            if not shown:
                ever = state == "event" and self.event_seen or any(n in self.window_seen for n in names)
                raise Fault("held", "the server holds the player in %s for %.1f s, and %s" % (
                    state, now - self.held_since[state],
                    "its window was hidden without telling it" if ever else "no window of it is shown"))

    def err_tail(self):
        lines, _ = self.err.since(0)
        return "\n".join(line for _, line in lines[-12:])

    def run_steps(self, lines, timeout):
        """Writes the steps and waits until the last is done, checking as it goes."""
        last = self.write(lines)
        deadline = time.monotonic() + timeout
        while last not in self.done:
            self.check()
            if self.client.poll() is not None:
                self.err.join(5)
                self.read_logs()
                if last in self.done:
                    break
                return False
            if time.monotonic() > deadline:
                raise Fault("frames", "the step of line %d was not done within %d s" % (last, timeout))
            time.sleep(0.02)
        return True

    def wait_in(self):
        """Waits for the way in ("follow" done)."""
        follow = self.lines_written
        deadline = time.monotonic() + self.args.way_in_seconds
        while follow not in self.done:
            self.read_logs()
            if self.client.poll() is not None:
                raise Fault("frames", "the program ended with status %s on the way in" % self.client.poll())
            if time.monotonic() > deadline:
                raise Fault("frames", "the way in took more than %d s" % self.args.way_in_seconds)
            time.sleep(0.05)
        # The windows are logged from the tick after the follow step on, with
        # the first frame line.
        while self.frame < 0:
            self.read_logs()
            if self.client.poll() is not None or time.monotonic() > deadline:
                raise Fault("frames", "no frame line after the way in")
            time.sleep(0.05)
        self.frame_time = time.monotonic()
        # The windows of the field as it opens (the main bar, the chat, the
        # minimap and their parts).
        self.hud = set(self.windows)

    # ---- The hand ----

    def point(self):
        rng = self.rng
        width, height = self.width, self.height
        choice = rng.random()
        shown = [w for places in self.windows.values() for w in places if w[2] > 0 and w[3] > 0]
        if choice < 0.5 and shown:
            x, y, w, h = rng.choice(shown)
            px, py = x + rng.randrange(w), y + rng.randrange(h)
        elif choice < 0.8:
            # The ground around the character, where the NPCs and the way out stand.
            px, py = width // 2 + int(rng.gauss(0, 180)), height // 2 + int(rng.gauss(0, 130))
        else:
            px, py = rng.randrange(width), rng.randrange(height)
        return min(max(px, 0), width - 1), min(max(py, 0), height - 1)

    def random_step(self):
        rng = self.rng
        kind = rng.choices(
            ["click", "in-place", "dclick", "rclick", "drag", "fast-drag", "wheel", "move", "key", "type",
             "command", "gift"],
            [30, 8, 5, 4, 5, 4, 3, 6, 25, 4, 2, 3])[0]
        if kind == "in-place":
            x, y = self.pointer
            return ["click %d %d" % (x, y)]
        if kind == "key":
            # Insert: the held-down posture, asked for and left.
            key = rng.choices(WINDOW_KEYS + ["Ctrl+Q", "Enter", "Tab", "Escape", "Insert"],
                              [3] * len(WINDOW_KEYS) + [1, 3, 2, 4, 2])[0]
            return ["key " + key]
        if kind == "type":
            return ["type " + rng.choice(WORDS)]
        if kind == "command":
            # The chat line opened, a command typed after the slash and sent.
            return ["key Enter", "type " + rng.choice(COMMANDS), "key Enter"]
        if kind == "gift":
            return self.gift_step()
        x, y = self.point()
        if kind in ("drag", "fast-drag"):
            x2, y2 = self.point()
            self.pointer = (x2, y2)
            if kind == "drag":
                return ["drag %d %d %d %d" % (x, y, x2, y2)]
            mx, my = (x + x2) // 2, (y + y2) // 2
            return ["fast-drag %d %d %d %d %d %d" % (x, y, mx, my, x2, y2)]
        self.pointer = (x, y)
        if kind == "wheel":
            return ["wheel %d %d %d" % (x, y, rng.choice([-3, -1, 1, 3]))]
        return ["%s %d %d" % ({"click": "click", "dclick": "dclick", "rclick": "rclick", "move": "move"}[kind], x, y)]

    def gift_step(self):
        """A row of the bag dragged onto the player the server plays (a gift,
        which asks first: Enter answers it); without the bag shown, I opens
        it."""
        bags = self.tops.get("ItemInventoryWindow", [])
        if not bags:
            return ["key I"]
        x, y, w, h = bags[-1]
        # The bag's rows: 25 pixels each, the first 48 below its top.
        rows = max(1, min(8, (h - 48) // 25))
        px, py = x + w // 2, y + 48 + 25 * self.rng.randrange(rows)
        return ["drag-to-char %d %d %d" % (px, py, SERVER_PLAYER), "sleep 300", "key Enter"]

    def pause(self):
        return "sleep %d" % self.rng.choice([30, 80, 150, 300, 600])

    def step(self):
        """One random step; False when the program has ended (by Quit)."""
        self.steps += 1
        if self.scene in (3, 4):
            # Out of the field by the system window: back in by the way in.
            quitting = False
            alive = self.back_in()
        else:
            lines = self.random_step()
            # The system window's question answered (a click, Enter) may quit.
            quitting = self.quitting = "System_Window_Confirm" in self.windows
            alive = self.run_steps(lines + [self.pause()], 60)
            self.quitting = False
        if not alive:
            # An end seen only after the step's last check is still an end
            # without Quit unless the question stood.
            status = self.client.wait()
            if not quitting:
                raise Fault("frames", "the program ended with status %s without Quit; standard error ends:\n%s"
                            % (status, self.err_tail()))
            if status != 0:
                raise Fault("escape", "the program ended with status %s after Quit" % status)
        return alive

    def back_in(self):
        """Out of the field by the system window (Title, Characters): back in
        by the way in."""
        return self.run_steps([line for line in (WAY_IN_TITLE if self.scene == 4 else "").splitlines()
                               ] + WAY_IN_SELECT.splitlines(), self.args.way_in_seconds)

    def escape_to_system(self):
        """Escape a few times: the system window shows (else a fault). Each
        Escape may close one window first: a few more than the windows
        opened since the way in."""
        # Each shown window counts, also one of a name shown again over
        # itself (a notice box asked for anew stands on the one before it,
        # and each takes an Escape of its own).
        opened = sum(len(self.tops.get(name, [])) for name in self.opened_windows())
        # An event's talk takes no Escape unless its script lets it skip: its
        # lines read on by themselves (ten seconds a page) and the event ends.
        # The Escapes count once it has.
        until = time.monotonic() + EVENT_END_SECONDS
        while self.event and time.monotonic() < until:
            if not self.run_steps(["key Escape", "sleep 1000"], 60):
                raise Fault("frames", "the program ended on Escape")
            self.check()
        if self.event:
            raise Fault("escape", "an event still runs %d s after the Escapes began" % EVENT_END_SECONDS)
        for _ in range(ESCAPES + opened):
            if self.system_menu_up():
                return
            # The step before chose Title or Characters (its question
            # answered): the field is left, and Escape on the title screen
            # ends the program. The Escapes count from the field again.
            if self.scene in (3, 4):
                return
            if not self.run_steps(["key Escape", "sleep 400"], 60):
                raise Fault("frames", "the program ended on Escape")
            self.check()
        if not self.system_menu_up():
            raise Fault("escape", "%d Escapes did not show the system window (shown: %s)"
                        % (ESCAPES + opened, " ".join(sorted(self.opened_windows()))))

    def system_menu_up(self):
        """The system window shows its buttons: it is shown, and no question
        of its own stands (a question asked before, dragged aside, keeps the
        menu shown but undrawn behind it, and a press there does nothing),
        and no window shown after it stands over any of it (it takes the
        presses meant for its Quit: the next Escape puts one away, or the
        menu, which the one after shows again on top)."""
        if "SYSTEM_WINDOW" not in self.windows or "System_Window_Confirm" in self.windows:
            return False
        menu = self.windows["SYSTEM_WINDOW"][0]
        # Dragged aside past the screen's edge, its Quit is out of reach: the
        # next Escape puts it away, and the one after shows it in the middle.
        x, y = self.quit_point()
        if not (0 <= x < self.width and 0 <= y < self.height):
            return False

        def overlaps(a, b):
            return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]

        above = self.shown_order.get("SYSTEM_WINDOW", 0)
        return not any(overlaps(menu, place) for name in self.opened_windows() - {"SYSTEM_WINDOW"}
                       if self.shown_order.get(name, 0) > above for place in self.windows.get(name, []))

    def quit_point(self):
        """The middle of the system window's Quit: its buttons stand one under
        another, Quit the lowest."""
        x, y, w, h = max(self.windows.get("SYSTEM_WIN_FUNCTION_BTN", [self.windows["SYSTEM_WINDOW"][0]]),
                         key=lambda place: place[1])
        return x + w // 2, y + h // 2

    def opened_windows(self):
        """The top windows opened since the way in (the program marks them
        apart from their buttons and bars; a window that stands inside a
        larger one is a window of its own all the same)."""
        return {n for n, ps in self.tops.items() if n not in self.hud and any(p[2] > 0 and p[3] > 0 for p in ps)}

    def quit(self):
        """Escape to the system window, its Quit and the question's OK: the
        program ends with status 0."""
        self.escape_to_system()
        while self.scene in (3, 4):
            if not self.back_in():
                raise Fault("frames", "the program ended on the way back in")
            self.escape_to_system()
        x, y = self.quit_point()
        self.quitting = True
        self.run_steps(["move %d %d" % (x, y), "sleep 100", "click %d %d" % (x, y),
                        "wait-window System_Window_Confirm 10000", "wait-frames 5",
                        "click-ok System_Window_Confirm"], 60)
        try:
            status = self.client.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise Fault("escape", "the program still runs 30 s after Quit")
        # A report written as the program ends (a leak's) is read whole.
        self.err.join(10)
        self.read_logs()
        if status != 0:
            raise Fault("escape", "the program ended with status %s after Quit" % status)

    def end(self, fault=None):
        if fault is not None and self.client.poll() is None:
            try:
                self.run_steps(["dump fault.bmp"], 20)
            except Fault:
                pass
        if self.client.poll() is None:
            self.client.send_signal(signal.SIGTERM)
            try:
                self.client.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.client.kill()
                self.client.wait()
        if self.xvfb is not None:
            rws.stop_xvfb(self.xvfb)
        rws.stop_server(self.server, self.server_log)
        self.out.join(10)
        self.err.join(10)
        dump = os.path.join(self.data, "fault.bmp")
        if os.path.exists(dump):
            os.replace(dump, os.path.join(self.work, "fault.bmp"))
        with open(self.script) as f:
            lines = [line for line in f if line.strip() not in ("follow", "dump fault.bmp")]
        with open(os.path.join(self.work, "replay.txt"), "w") as f:
            f.writelines(lines)


def main():
    parser = argparse.ArgumentParser()
    rws.add_program_arguments(parser)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--seconds", type=float, default=60, help="of random play, the way in not counted")
    # A sanitised build on a machine others share (a load of 40 on 8 cores)
    # draws a frame in three seconds and more at times: a stall longer than
    # this is a fault.
    parser.add_argument("--frame-gap", type=float, default=5.0)
    parser.add_argument("--escape-every", type=int, default=40)
    parser.add_argument("--way-in-seconds", type=int, default=300)
    # The X hand (real X input through a private Xvfb) or the queue's.
    parser.add_argument("--hand", choices=["x", "queue"], default="x")
    # The program's size: 1024 x 768 (its default) or 800 x 600.
    parser.add_argument("--resolution", choices=["1024x768", "800x600"], default="1024x768")
    args = parser.parse_args()
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 31)
    rng = random.Random(args.seed)
    work = os.path.abspath(args.work)
    subprocess.run(["rm", "-rf", work], check=True)
    os.makedirs(work)
    print("random player: seed %d, %g s of play at %s, work %s" % (args.seed, args.seconds, args.resolution, work),
          flush=True)
    played = 0.0
    number = 0
    steps = 0
    while True:
        number += 1
        life = Life(args, number, rng)
        fault = None
        started = None  # the way in is not play
        try:
            life.wait_in()
            started = time.monotonic()
            alive = True
            while alive and played + time.monotonic() - started < args.seconds:
                alive = life.step()
                if alive and life.steps % args.escape_every == 0 and life.scene == 0:
                    life.escape_to_system()
            if alive:
                life.quit()
        except Fault as error:
            fault = error
        played += time.monotonic() - started if started is not None else 0
        steps += life.steps
        life.end(fault)
        if fault is not None:
            report = ("seed %d\nlife %d (%s)\nstep %d\nplayed %.0f s\ninvariant %s\n%s\nreplay: %s\ndump: %s\n"
                      "logs: %s %s %s\n" % (
                          args.seed, number, life.work, life.steps, played, fault.invariant, fault,
                          os.path.join(life.work, "replay.txt"), os.path.join(life.work, "fault.bmp"),
                          os.path.join(life.work, "client.out"), os.path.join(life.work, "client.err"),
                          life.server_log))
            with open(os.path.join(work, "fault.txt"), "w") as f:
                f.write(report)
            print("FAILED: " + report, flush=True)
            sys.exit(1)
        if played >= args.seconds:
            break
    print("played %.0f s, %d steps, %d lives, seed %d\npassed" % (played, steps, number, args.seed), flush=True)


if __name__ == "__main__":
    main()
