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
import re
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
# Refusals only a faulty client or a faulty server earns, in the moments
# named: a position report farther than a walk carries the player between
# two reports, outside an event (which may set the player anywhere); an NPC
# the player pressed on the screen refused as out of reach.
WALK_RULE, REACH_RULE = "walk-step", "npc-out-of-reach"
# How long after an event's last frame its moves of the player may still be
# reported.
EVENT_WALK_GRACE_SECONDS = 3.0

# The server's states and the windows (or the event) that stand for them.
HELD_WINDOWS = {
    "trade": ("ITEM_EXCHANGE_WINDOW",),
    "store": ("TRADE_WINDOW", "NPCHEALWIN"),
    "storage": ("DepositWindow",),
    "club-storage": ("CLUB_DEPOSIT_WINDOW",),
    "room": ("TJS_WAITROOM", "CTF_WAITROOM"),
    "fight-club-wait": ("FightClub_WaitWin", "FightClubCVCWaitWin"),
    "gambambo": ("GAMBAMBO_WIN",),
    "event-panel": ("EventPanelWindow",),
    "event": (),  # the program plays the visual event ("event 1" in its frame lines)
}
# How long a window (or the event) may take to show once the server holds
# the player there: two seconds, or half the frame gap where frames are
# slower (a visual event loads its stage first).
HELD_GRACE_SECONDS = 2.0
# The program's frame lines come a quarter of a second apart; where it says
# its own clock a stall is told by its two beats, and no line at all for
# HANG_SECONDS is a stall of the driver's seeing too.
BEAT_MS = 250
HANG_SECONDS = 5.0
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

# What the random player's world adds to the sample world: the Warden, whose
# talk walks the player to a tree and meets a box of the system.
WORLD_LINES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "random_player_world.txt")
BOX_NPC = "Warden"
# The caption of the program's error box, its line on standard error
# beginning "CAPTION: ".
BOX_CAPTION = "Z5MessageBox"
# The autopilot's line once the hand has answered a box (the program draws no
# frame while one stands), and how long the hand may take to answer it.
BOX_ANSWERED = "autopilot box answered"
BOX_SECONDS = 30
# What a bag row dropped on the ground opens: the amount prompt (a stack),
# the drop's question.
DROP_WINDOWS = ("NUMBER_EDIT_CONTROL", "MESSAGE_BOX")

# The player the server plays in the sample world (Bram, right of the start).
SERVER_PLAYER = 700000
SERVER_PLAYER_NAME = "Bram"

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


# How often a step begins a purpose when none runs, and how often a step
# of a running purpose gives way to the hand's noise.
PURPOSE_SHARE = 0.6
NOISE_SHARE = 0.15


def CLOSING_PART(name):
    """A part of a window that puts it away (its close, exit, quit, cancel)."""
    return any(word in name.upper() for word in ("CLOSE", "EXIT", "QUIT", "CANCEL"))


# The rings of icons a right click (or Shift) on a character opens.
RINGS = ("NPC_FUNCTION_SELECT_WIN", "PC_FUNCTION_SELECT_WIN")

# The X hand's flick: a press in the same instant as the move, no frame
# between (flick, rflick).
FLICK = True


# Requests a window offers while the server holds the player elsewhere, and
# the rule it refuses them by: a player earns these. The bag drops an item
# on the ground while an exchange is open (the exchange locks no bag).
PLAYER_EARNED = {("8", "in-trade")}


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
    return rule == "not-served" or (rule in FAULT_RULES and (name, rule) not in PLAYER_EARNED)


class World:
    """What the sample world's file tells a player who knows the field:
    where each NPC and the server's player stand, the warp points, the
    start, and which tiles are walked on."""

    FIRST_WALKER_ID = 500000

    def __init__(self, path):
        self.walkers = {}  # name -> (id, [tiles of its loop])
        self.players = {}  # name -> tile
        self.warps = {}
        self.start = (12, 12)
        self.ground = []
        with open(path, errors="replace") as f:
            for line in f:
                # A ground line's walls are '#', which begins a comment elsewhere.
                words = line.split() if line.startswith("ground ") else line.split("#", 1)[0].split()
                if not words:
                    continue
                if words[0] == "walker" and len(words) >= 6:
                    tiles = [int(v) for v in words[4:]]
                    self.walkers[words[3]] = (self.FIRST_WALKER_ID + len(self.walkers),
                                              list(zip(tiles[::2], tiles[1::2])))
                elif words[0] == "player" and len(words) >= 5:
                    self.players[words[1]] = (int(words[3]), int(words[4]))
                elif words[0] == "warp-point" and len(words) == 4:
                    self.warps[int(words[1])] = (int(words[2]), int(words[3]))
                elif words[0] == "map" and len(words) == 4:
                    self.start = (int(words[2]), int(words[3]))
                elif words[0] == "ground" and len(words) == 2:
                    self.ground.append(words[1])

    def route(self, start, goal):
        """The way from the tile START to the tile GOAL over the ground's cells
        (4 x 4 tiles, side by side, never corner to corner): the middle tile
        of each cell on it after the first, and GOAL last; [] without one."""
        if not self.ground:
            return [goal]
        first, last = (start[0] // 4, start[1] // 4), (goal[0] // 4, goal[1] // 4)
        before = {first: None}
        todo = [first]
        for cell in todo:
            if cell == last:
                break
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                step = (cell[0] + dx, cell[1] + dy)
                if step not in before and self.walkable((step[0] * 4, step[1] * 4)):
                    before[step] = cell
                    todo.append(step)
        if last not in before:
            return []
        cells = []
        while before[last] is not None:
            cells.append(last)
            last = before[last]
        return [(x * 4 + 2, y * 4 + 2) for x, y in reversed(cells[1:])] + [goal]

    def walkable(self, tile):
        x, y = tile
        if not self.ground:
            return True
        row, column = y // 4, x // 4
        return 0 <= row < len(self.ground) and 0 <= column < len(self.ground[row]) and \
            self.ground[row][column] == "."


# Where a tile shows on the screen (the left corner of its diamond, where a
# character standing on it has his feet), from the tile the camera follows
# (the player's): a tile is 24 x 12 map units, laid out diagonally.
def tile_offset(tile, centre):
    dx, dy = tile[0] - centre[0], tile[1] - centre[1]
    return 12 * (dx + dy), 6 * (dy - dx)


def offset_tile(ox, oy, centre):
    """The tile at the screen offset (OX, OY) from the followed tile."""
    a, b = ox / 12.0, oy / 6.0  # dx + dy, dy - dx
    return int(round(centre[0] + (a - b) / 2)), int(round(centre[1] + (a + b) / 2))


# How far (in tiles) a click on the ground walks the player at the most: one
# farther often walks nothing.
WALK_REACH = 9
# A character's body stands this far above the tile it stands on: a press
# there picks him.
BODY_RISE = 45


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
        self.known_seen = {}  # a known fault's rule -> its finds played on
        self.work = os.path.join(os.path.abspath(args.work), "life%d" % number)
        self.data = rws.make_work(args.source, os.path.abspath(args.tools), self.work)
        with open(WORLD_LINES) as f, open(os.path.join(self.data, "world.txt"), "a") as world:
            world.write("\n" + f.read())
        self.world = World(os.path.join(self.data, "world.txt"))
        self.server, self.server_out, port = rws.start_server(os.path.abspath(args.tools), self.data, self.work,
                                                              [])
        self.server_log = os.path.join(self.work, "server.log")
        self.script = os.path.join(self.work, "script.txt")
        with open(self.script, "w") as f:
            f.write("# Random player, seed %d, life %d\n" % (args.seed, number))
            # The system's boxes shown and answered as a player answers them.
            hand = "hand x\nboxes %s\n" % rng.choice(["click", "enter"]) if args.hand == "x" else ""
            f.write(hand + "wait-scene 65535 60000\n" + WAY_IN_TITLE +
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
        self.beat_ms = None  # the program's clock at its last frame line
        self.stalls = []  # the program's own gaps between frame lines longer than the frame gap
        self.event, self.event_seen = 0, 0.0
        self.held, self.held_since = set(), {}
        self.held_of = {}  # client ("c2") -> the states the server last said it holds him in
        self.width, self.height = (int(v) for v in self.args.resolution.split("x"))
        self.pointer = (self.width // 2, self.height // 2)
        self.steps = 0
        self.quitting = False
        self.hud = set()
        self.entered = getattr(self, "entered", {})  # held state -> times entered this life
        self.server_pos = self.client_pos = self.world.start
        self.shown_pos = None  # where the program shows the player (its frame lines), once it says
        self.shown_screen = None  # the screen point of that tile, once it says
        self.moved_at = time.monotonic()
        self.bram_pos = self.world.players.get(SERVER_PLAYER_NAME, (17, 17))
        self.purpose, self.purpose_name = None, None
        self.walking = False
        self.steady = False  # no noise during the purpose (a check that compares before and after)
        self.boxes = 0  # the system's boxes met (each is a line on standard error too)
        self.box_since = None  # when the system box standing now was shown
        self.teamed = False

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
                # The program's clock at this beat: the time between two
                # beats is the program's own, whatever kept the driver
                # waiting.
                if "ms" in words[3:-1]:
                    ms = int(words[words.index("ms", 3) + 1])
                    if self.beat_ms is not None and self.box_since is None and \
                            ms - self.beat_ms > 1000 * self.args.frame_gap + BEAT_MS:
                        self.stalls.append((ms - self.beat_ms) / 1000.0)
                    self.beat_ms = ms
                self.event = int(words[4]) if len(words) > 4 else 0
                if words[5:6] == ["at"] and len(words) >= 8:
                    tile = (int(words[6]), int(words[7]))
                    if tile != self.shown_pos:
                        self.shown_pos, self.moved_at = tile, when
                    # Where the field shows that tile: the camera stops at
                    # the map's edges, and the player stands off the middle.
                    if words[8:9] == ["screen"] and len(words) >= 11:
                        self.shown_screen = (int(words[9]), int(words[10]))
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
        for when, line in new:
            if line.startswith(BOX_CAPTION + ": "):
                self.boxes += 1
                self.entered["box"] = self.entered.get("box", 0) + 1
                # The program draws nothing while a system box stands.
                self.box_since = when
                self.stalls, self.beat_ms = [], None
            elif line == BOX_ANSWERED:
                self.box_since = None
                self.frame_time = max(self.frame_time, when)
                self.stalls, self.beat_ms = [], None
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
            # A double click's second press asks nothing the first one's
            # answer makes wrong: a window asks once until it is answered.
            if refused_by_fault(rest):
                raise Fault("refusals", line)
            if rest.startswith("<- 46/3 "):
                self.teamed = True
            self.follow_position(line, rest, now)
            if rest.startswith("holds "):
                self.held_of[client] = set(rest[len("holds "):].split()) - {"none"}
            elif rest == "hung up":
                # A connection closed (the program left for the title or
                # the character list) holds the player in nothing more.
                self.held_of.pop(client, None)
                self.teamed = False
            else:
                continue
            states = set().union(*self.held_of.values())
            for state in states - self.held:
                self.held_since[state] = now
                self.entered[state] = self.entered.get(state, 0) + 1
            self.held = states

    def follow_position(self, line, rest, now):
        """Where the player stands, as the program reports it (its last
        position report, taken or refused) and as the server holds it; and
        the two refusals that only a fault earns: a report farther than a
        walk carries the player outside an event, an NPC on the screen out
        of reach."""
        words = rest.split()
        if rest.startswith("<- 43 "):
            # Into the field: where the player left it, else the start.
            self.client_pos = self.server_pos
        elif rest.startswith("<- 51 ") and len(words) == 4 and words[3].isdigit():
            self.server_pos = self.client_pos = (int(words[2]), int(words[3]))
            self.moved_at = now
        elif len(words) == 4 and words[1:3] == ["steps", "to"] and words[0] in self.world.players:
            # The server's player walks (to the player who teamed with him).
            self.bram_pos = tuple(int(v) for v in words[3].split(","))
        elif rest.startswith("<- 60/1 warp to 1/"):
            point = self.world.warps.get(int(rest.rsplit("/", 1)[1]))
            if point:
                self.server_pos = self.client_pos = point
                self.moved_at = now
        elif rest.startswith("<- 51 refused [" + WALK_RULE + "]"):
            # "the tile X,Y is D tiles from the player at PX,PY (...)"
            tiles = re.findall(r"(\d+),(\d+)", rest)
            if len(tiles) >= 2:
                self.client_pos, self.server_pos = (tuple(int(v) for v in tile) for tile in tiles[:2])
            self.moved_at = now
            if not self.event and now - self.event_seen > EVENT_WALK_GRACE_SECONDS:
                if WALK_RULE not in (getattr(self.args, "known_fault", None) or []):
                    raise Fault("refusals", line)
                # A fault known and open: said, counted, and played on.
                self.known_seen[WALK_RULE] = self.known_seen.get(WALK_RULE, 0) + 1
                print("known fault (played on): " + line, flush=True)
        elif " refused [" + REACH_RULE + "]" in rest:
            # "NAME at X,Y is D tiles from the player at PX,PY"
            tiles = re.findall(r"(\d+),(\d+)", rest)
            npc = tuple(int(v) for v in tiles[0]) if tiles else None
            if npc and (self.on_screen(npc, self.client_pos) or self.on_screen(npc, self.server_pos)):
                raise Fault("refusals", line + " (on the screen of the player at %d,%d)" % self.client_pos)

    def on_screen(self, tile, centre):
        ox, oy = tile_offset(tile, centre)
        return abs(ox) < self.width // 2 and -self.height // 2 + BODY_RISE < oy < self.height // 2

    def check(self):
        self.read_logs()
        now = time.monotonic()
        status = self.client.poll()
        if status is not None and not self.quitting:
            self.err.join(5)
            self.read_logs()
            raise Fault("frames", "the program ended with status %s without Quit; standard error ends:\n%s"
                        % (status, self.err_tail()))
        if self.stalls and self.box_since is None:
            raise Fault("frames", "the program drew no frame for %.1f s by its own clock" % self.stalls[0])
        self.stalls = []
        if self.box_since is not None and now - self.box_since > BOX_SECONDS:
            raise Fault("frames", "a system box stands unanswered for %.1f s" % (now - self.box_since))
        if status is None and self.frame >= 0 and self.box_since is None and \
                now - self.frame_time > self.hang_seconds():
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
        grace = max(HELD_GRACE_SECONDS, self.args.frame_gap / 2)
        for state in self.held:
            if now - self.held_since[state] < grace:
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

    def hang_seconds(self):
        """How long no frame line may come at all: the frame gap, where the
        program says its clock (its own stalls are told by it, once it draws
        again), at least HANG_SECONDS, as the driver may be the one kept waiting."""
        return max(self.args.frame_gap, HANG_SECONDS) if self.beat_ms is not None else self.args.frame_gap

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

    # ---- A player's purposes ----
    #
    # Each purpose is a generator: it yields the script lines of its next
    # step, and reads between them what the program and the server showed
    # (the windows, where the player stands); it gives up, as a player
    # would, when what it needs does not come (noise put it away, the walk
    # was blocked). The hand's noise comes between its steps and on top.

    def screen_point(self, tile, rise=0):
        ox, oy = tile_offset(tile, self.here())
        x, y = self.player_point()
        return x + ox, y + oy - rise

    def ground_point(self, tile):
        """The middle of the tile's diamond on the ground: the point a
        character stands on is its left corner, which a press takes for the
        tile to its left."""
        x, y = self.screen_point(tile)
        return x + 12, y

    def player_point(self):
        """Where the field shows the player's tile: as its frame lines say, else
        the middle of the screen."""
        return self.shown_screen if self.shown_pos and self.shown_screen else (self.width // 2, self.height // 2)

    def free_point(self, point):
        """Whether a press there lands on the field: inside the screen, off
        the bars at its edges and off every shown window."""
        x, y = point
        if not (12 <= x < self.width - 40 and 40 <= y < self.height - 40):
            return False
        return not any(wx <= x < wx + w and wy <= y < wy + h
                       for places in self.windows.values() for wx, wy, w, h in places if w > 0 and h > 0)

    def on_a_body(self, point):
        """Whether a press there may land on a character who stands near (an
        NPC, Bram): a click meant for the ground would talk to him."""
        x, y = point
        tiles = [self.npc_tile(name) for name in self.world.walkers] + [self.bram_pos]
        # A body stands on its tile and rises 90 pixels over it.
        return any(abs(bx - x) < 25 and -8 < by - y < 90
                   for bx, by in (self.screen_point(tile) for tile in tiles))

    def covering(self, point):
        x, y = point
        return sorted(n for n, places in self.windows.items() for wx, wy, w, h in places
                      if w > 0 and h > 0 and wx <= x < wx + w and wy <= y < wy + h)

    def press(self, verb, point):
        """A press as a hand makes it: mostly after the pointer rested on the
        point, at times in the same instant as the move (a flick), at times
        with a move just before it."""
        x, y = point
        self.pointer = (x, y)
        how = self.rng.random()
        if how < 0.25 and FLICK:
            return ["%s %d %d" % ({"click": "flick", "rclick": "rflick"}.get(verb, verb), x, y)]
        if how < 0.6:
            return ["move %d %d" % (x, y), "sleep %d" % self.rng.choice([60, 150, 300]), "%s %d %d" % (verb, x, y)]
        return ["%s %d %d" % (verb, x, y)]

    def wait_until(self, condition, seconds):
        """Yields short pauses until the condition holds (True) or the time
        runs out (False)."""
        until = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > until:
                return False
            yield ["sleep 200"]
        return True

    def settle(self):
        """Waits for the player's walk to end: no new position report for a
        while (a walk reports as it goes)."""
        start = time.monotonic()
        yield from self.wait_until(lambda: time.monotonic() - max(self.moved_at, start) > 1.5, 12)

    def walk_to(self, tile, near=3):
        """Walks towards the tile by clicks on the ground, as far as the
        screen shows at a time; True once the player stands within NEAR.
        Mostly the windows left open are put away first."""
        if self.rng.random() < 0.7:
            while (yield from self.clear_the_way()):
                pass
        self.walking = True
        try:
            return (yield from self.walk_steps(tile, near))
        finally:
            self.walking = False

    def walk_steps(self, tile, near):
        tried = set()
        for _ in range(10):
            here = self.here()
            if max(abs(here[0] - tile[0]), abs(here[1] - tile[1])) <= near:
                return True
            target = None
            # Round the walls and the pond, as a player who knows the field
            # goes: towards the farthest point of the way within reach.
            goal = tile
            for point in self.world.route(here, tile):
                if max(abs(point[0] - here[0]), abs(point[1] - here[1])) > WALK_REACH:
                    break
                goal = point
            # The program finds no way to a click much farther than this.
            farthest = min(1.0, WALK_REACH / max(1, abs(goal[0] - here[0]), abs(goal[1] - here[1])))
            for share in (farthest * f for f in (1.0, 0.8, 0.6, 0.45, 0.3, 0.2, 0.1)):
                way = (round(here[0] + share * (goal[0] - here[0])), round(here[1] + share * (goal[1] - here[1])))
                for dx, dy in ((0, 0), (1, 0), (0, 1), (-1, 0), (0, -1), (1, 1), (-1, -1), (2, 0), (0, 2)):
                    step = (way[0] + dx, way[1] + dy)
                    if step != here and step not in tried and self.world.walkable(step) and \
                            self.free_point(self.ground_point(step)) and not self.on_a_body(self.ground_point(step)):
                        target = step
                        break
                if target:
                    break
            if target is None:
                if (yield from self.clear_the_way()):
                    continue
                self.log_purpose("no way from %d,%d to %d,%d on the screen (%s over the middle)" % (
                    here + tile + (" ".join(self.covering(self.player_point())) or "nothing",)))
                return False
            tried.add(target)
            self.log_purpose("walks from %d,%d to %d,%d for %d,%d" % (here + target + tile))
            yield self.press("click", self.ground_point(target))
            yield from self.settle()
            if self.here() == here:
                # Nothing walked: a window that holds the player (a shop, a
                # storage) or takes the presses stands open, or he sits
                # (Insert of the noise): Insert again stands him up.
                if not (yield from self.clear_the_way()) and self.rng.random() < 0.5:
                    yield ["key Insert", "sleep 300"]
        return False

    def clear_the_way(self):
        """The windows the noise left open over the field put away, as a
        player does before he walks on: Escape (or a window's close). True
        when one was open."""
        opened = self.opened_windows()
        if not opened or self.cleared >= 8:
            return False
        self.cleared += 1
        top = max(opened, key=lambda n: self.shown_order.get(n, 0))
        closes = [n for n, _ in self.window_parts(top) if CLOSING_PART(n)]
        if top == "MESSAGE_BOX" and "MESSAGEBOX_OK_BTN" in self.windows and self.rng.random() < 0.7:
            # A question on the way out (the own store's "close it?"): its
            # yes, else Escape answers no and the window stays.
            yield self.click_named("MESSAGEBOX_OK_BTN")
        elif closes and self.rng.random() < 0.5:
            yield self.click_named(closes[0])
        else:
            yield ["key Escape"]
        yield ["sleep 300"]
        return True

    def npc_tile(self, name):
        """Where the NPC stands now (one who walks a loop: its nearest corner)."""
        _, tiles = self.world.walkers[name]
        here = self.here()
        return min(tiles, key=lambda t: max(abs(t[0] - here[0]), abs(t[1] - here[1])))

    def here(self):
        """The tile the camera follows: where the program shows the player,
        else where he last reported himself."""
        return self.shown_pos or self.client_pos

    def shown_since(self, before):
        """The top windows shown since the count BEFORE of showings, newest last."""
        return sorted((n for n in self.tops if self.shown_order.get(n, 0) > before and n not in self.hud and
                       n not in RINGS),
                      key=lambda n: self.shown_order[n])

    def window_parts(self, name):
        """The shown windows standing inside the window NAME (its buttons, bars
        and boxes): (name, place)."""
        if name not in self.windows:
            return []
        x, y, w, h = self.windows[name][-1]
        return [(n, p) for n, places in self.windows.items() if n != name for p in places
                if p[2] > 0 and p[3] > 0 and x <= p[0] and y <= p[1] and p[0] + p[2] <= x + w and
                p[1] + p[3] <= y + h]

    def click_named(self, name, verb="click"):
        places = self.windows.get(name)
        if not places:
            return None
        x, y, w, h = places[-1]
        x, y = x + w // 2, y + h // 2
        if not (0 <= x < self.width and 0 <= y < self.height):
            return ["sleep 100"]  # out of the hand's reach: a player cannot press it
        return self.press(verb, (x, y))

    def ring_icon(self, ring, icon, seconds=3):
        """The ring of a character opened; its icon pressed once the icons rest
        (the ring opens over 300 ms). ICON None: any of them."""
        if not (yield from self.wait_until(lambda: ring in self.windows, seconds)):
            return False
        last = None
        for _ in range(10):
            icons = sorted((n, tuple(p)) for n, ps in self.windows.items() if "_ICON_" in n for p in ps)
            if icons and icons == last:
                break
            last = icons
            yield ["sleep 150"]
        names = [n for n, _ in last or []]
        if icon is None and names:
            icon = self.rng.choice(names)
        if icon not in names:
            return False
        yield self.click_named(icon)
        return True

    def use_window(self, before, keep=0):
        """Plays in the window the service opened (the newest shown since the
        count BEFORE of showings)."""
        opened = yield from self.wait_until(lambda: self.shown_since(before), 6)
        if not opened:
            return None
        return (yield from self.use_named(self.shown_since(before)[-1], keep))

    def use_named(self, name, keep=0):
        """Plays in the shown window NAME: presses on its parts, at times a
        key; then leaves it by its own close or by Escape (or leaves it open
        for the noise and the next Escapes)."""
        self.log_purpose("opened " + name)
        for _ in range(self.rng.randrange(keep, keep + 5)):
            parts = [(n, p) for n, p in self.window_parts(name) if not CLOSING_PART(n)]
            if name not in self.windows:
                return name
            parts = [(n, (x, y, w, h)) for n, (x, y, w, h) in parts
                     if 0 <= x + w // 2 < self.width and 0 <= y + h // 2 < self.height]
            if parts and self.rng.random() < 0.8:
                n, (x, y, w, h) = self.rng.choice(parts)
                yield self.press(self.rng.choice(["click", "click", "dclick"]), (x + w // 2, y + h // 2))
            else:
                yield [self.rng.choice(["key Enter", "type 1", "key Tab"])]
            yield [self.pause()]
        if name in self.windows and self.rng.random() < 0.85:
            closes = [n for n, _ in self.window_parts(name) if CLOSING_PART(n)]
            if closes and self.rng.random() < 0.5:
                yield self.click_named(self.rng.choice(closes))
            else:
                yield ["key Escape"]
        return name

    def visit_npc(self, npc, how, icon=None, keep=0, then=None):
        """Walks to the NPC and uses his service: a talk (a left click on him)
        or his ring (a right click) and its icon. THEN (before) plays in what
        opens instead of the presses at random in its window."""
        if then is None:
            def then(before):
                return (yield from self.use_window(before, keep))
        if not (yield from self.walk_to(self.npc_tile(npc), near=self.rng.choice([2, 4, 7]))):
            return None
        point = yield from self.reach_body(self.npc_tile(npc), npc)
        if point is None:
            return None
        before = self.shows
        self.log_purpose("%s %s" % (how, npc))
        # The player's last reported tile may lag where he stands by a few
        # tiles (a walk reports every few tiles): presses around the NPC.
        flicked = None
        for attempt in range(3):
            x, y = point[0] + self.rng.randint(-12, 12) * attempt, point[1] + self.rng.randint(-10, 10) * attempt
            if flicked:
                x, y = flicked  # the press in place after the flick
            if not self.free_point((x, y)):
                continue
            if how == "ring" and attempt == 0 and FLICK and self.rng.random() < 0.5 and \
                    len(self.world.walkers[npc][1]) == 1 and self.pointer != (x, y):
                # A right flick onto him from elsewhere: a press acts on what
                # stands where it lands, in the frame of its move.
                flicked = (x, y)
                self.pointer = (x, y)
                yield ["rflick %d %d" % (x, y)]
            elif flicked:
                yield ["rclick %d %d" % (x, y)]
            else:
                yield self.press("click" if how == "talk" else "rclick", (x, y))
            if how == "ring":
                # A flick's ring is given time a busy machine's frames take.
                if (yield from self.ring_icon("NPC_FUNCTION_SELECT_WIN", icon, 8 if flicked else 3)):
                    if flicked and attempt == 1:
                        raise Fault("press", "a right flick onto %s at %d,%d opened nothing, and a press in place "
                                    "there then opened his ring: the flick acted on what the frame before "
                                    "had under the pointer" % ((npc,) + flicked))
                    return (yield from then(before))
                if flicked and attempt == 1:
                    flicked = None
            elif (yield from self.wait_until(lambda: self.shown_since(before) or self.event, 3)):
                if self.event:
                    yield from self.talk_through()
                    return None
                return (yield from then(before))
        return None

    def body_point(self, tile):
        """A point of the body of the character standing on the tile that a
        press reaches: its middle, else another point of it off the windows
        (a sign over his head, the chat dragged there)."""
        for rise in (BODY_RISE, 30, 60, 20, 75):
            for dx in (0, -10, 10):
                point = self.screen_point(tile, rise)
                point = (point[0] + dx, point[1])
                if self.free_point(point):
                    return point
        return None

    def reach_body(self, tile, name):
        """The point of the body to press on (body_point), the windows over it
        put away first; where a window that stays (the chat, the minimap)
        covers him, a step aside brings him elsewhere on the screen. None
        when he stays out of reach."""
        for _ in range(3):
            point = self.body_point(tile)
            if point is not None:
                return point
            if (yield from self.clear_the_way()):
                continue
            here = self.here()
            aside = (here[0] + self.rng.choice([-3, 3]), here[1] + self.rng.choice([-3, 3]))
            self.log_purpose("%s is under a window or off the screen: a step aside" % name)
            yield from self.walk_to(aside, near=1)
        self.log_purpose("%s stays under a window or off the screen" % name)
        return None

    def visit_player(self, icon, keep=0, then=None):
        """Walks to the server's player and picks from his menu (Shift over him)."""
        if not (yield from self.walk_to(self.bram_pos, near=self.rng.choice([2, 4, 6]))):
            return None
        point = yield from self.reach_body(self.bram_pos, SERVER_PLAYER_NAME)
        if point is None:
            return None
        x, y = point
        before = self.shows
        self.log_purpose("menu of " + SERVER_PLAYER_NAME)
        yield ["move %d %d" % (x, y + 4), "move %d %d Shift" % (x, y)]
        if not (yield from self.ring_icon("PC_FUNCTION_SELECT_WIN", icon)):
            return None
        if then is not None:
            return (yield from then(before))
        return (yield from self.use_window(before, keep))

    def pay_fee(self, before):
        """The Banker's question of the fee answered: mostly its OK (a press
        or Enter), and the storage that opens used; now and then its
        Cancel."""
        if not (yield from self.wait_until(lambda: "MESSAGE_BOX" in self.shown_since(before), 6)):
            return None
        yield ["sleep 200"]
        answer = self.rng.random()
        if answer < 0.1:
            self.log_purpose("the fee refused")
            yield self.click_named("MESSAGEBOX_CANCEL_BTN") or ["key Escape"]
            return None
        self.log_purpose("the fee paid")
        paid = self.shows
        yield (self.click_named("MESSAGEBOX_OK_BTN") if answer < 0.6 else None) or ["key Enter"]
        return (yield from self.use_window(paid, 2))

    def sit_in_room(self, lobby):
        """In the lobby's room list (TJS or CTF): a room joined (its row
        picked, then JOIN) or made (CREATE, the form's OK); in the waiting
        room, presses on its parts, and its QUIT, close or Escape (or it is
        left open)."""
        def play(before):
            listed, form, room = lobby + "_ROOMLIST", lobby + "_NEWROOM", lobby + "_WAITROOM"
            if not (yield from self.wait_until(lambda: listed in self.tops, 6)):
                return None
            yield ["sleep 300"]
            if listed not in self.tops:
                return None
            x, y, w, h = self.tops[listed][-1]
            if self.rng.random() < 0.6:
                self.log_purpose("joins a room")
                # The first row of the list.
                yield self.press("click", (x + w // 2, y + 62) if lobby == "TJS" else (x + 100, y + 80))
                yield [self.pause()]
                yield self.click_named(listed + "_JOIN_BUTTON") or ["sleep 100"]
            else:
                self.log_purpose("makes a room")
                yield self.click_named(listed + "_CREATE_BUTTON") or ["sleep 100"]
                if not (yield from self.wait_until(lambda: form in self.tops, 5)):
                    return None
                yield ["sleep 300"]
                if lobby == "CTF":
                    if self.rng.random() < 0.5:
                        yield ["type " + self.rng.choice(WORDS)]
                    yield self.click_named("CTF_NEWROOM_OK_BUTTON") or ["key Enter"]
                elif form in self.tops:
                    # The form's OK, low in its middle.
                    fx, fy, _, _ = self.tops[form][-1]
                    yield self.press("click", (fx + 121, fy + 385))
            if not (yield from self.wait_until(lambda: room in self.tops, 8)):
                return None
            return (yield from self.use_named(room, 1))
        return play

    def team_up(self, before):
        """Bram's yes to the invitation: the team window's name form filled and
        the team made, the window closed."""
        if not (yield from self.wait_until(lambda: "TEAM_WINDOW" in self.tops, 6)):
            return None
        yield ["sleep 500"]
        box = self.click_named("TEAMWIN_TEAMNAME_EDITBOX")
        if box is None:
            return None
        yield box
        yield ["type Crew", "sleep 200"]
        yield self.click_named("TEAMWIN_CREATETEAM_BUTTON") or ["key Enter"]
        if (yield from self.wait_until(lambda: self.teamed, 5)):
            self.log_purpose("teamed with " + SERVER_PLAYER_NAME)
        yield ["sleep 300"]
        yield self.click_named("TEAMWIN_CLOSE_BUTTON") or ["key Escape"]
        return "TEAM_WINDOW"

    def event_panel(self, before):
        """The event proposed to the team: its panel's START, CLOSE or Escape."""
        if not (yield from self.wait_until(lambda: "EventPanelWindow" in self.tops, 6)):
            return None
        yield ["sleep 1500"]  # the partner's yes comes a second later
        return (yield from self.use_named("EventPanelWindow", 1))

    def bag_drag(self, row):
        """A drag (slow or fast) of the bag's row ROW onto open ground beside
        the player (a tile of the ground, off the windows and the bodies: the
        program drops nothing on water or a wall); None when the bag is not
        shown or no ground is free."""
        bags = self.tops.get("ItemInventoryWindow", [])
        if not bags:
            return None
        x, y, w, h = bags[-1]
        start = (x + 160, y + 34 + 25 * row + 12)
        here = self.here()
        for _ in range(20):
            tile = (here[0] + self.rng.randint(-5, 5), here[1] + self.rng.randint(-5, 5))
            end = self.ground_point(tile)
            if tile != here and self.world.walkable(tile) and self.free_point(end) and not self.on_a_body(end):
                break
        else:
            return None
        self.pointer = end
        if self.rng.random() < 0.5:
            return ["drag %d %d %d %d" % (start + end)]
        middle = ((start[0] + end[0]) // 2, (start[1] + end[1]) // 2)
        return ["fast-drag %d %d %d %d %d %d" % (start + middle + end)]

    def drag_opens(self, row):
        """A bag row dragged onto the ground: the window it opens (the amount
        prompt, the drop's question), put away again by Escape; None when
        nothing opened, False when the drag could not be made."""
        if "ItemInventoryWindow" not in self.tops:
            yield ["key I"]
            if not (yield from self.wait_until(lambda: "ItemInventoryWindow" in self.tops, 4)):
                return False
            yield ["sleep 300"]
        lines = self.bag_drag(row)
        if lines is None:
            return False
        before = self.shows

        def opened():
            return [n for n in self.shown_since(before) if n in DROP_WINDOWS]
        yield lines
        if not (yield from self.wait_until(opened, 6)):
            return None
        opened = opened()[-1]
        yield ["key Escape", "sleep 300"]
        return opened

    def box_then_drag(self):
        """The Warden's walk to a tree no one can stand on, which the program
        says in a box of the system (the X hand answers it, a click on its
        button or Enter), and a drag of the bag after it: a drag that opened
        a window before the box opens one after it."""
        row = self.rng.randrange(5)
        # The noise could drop or give the row's item between the drags.
        self.steady = True
        try:
            yield from self.drag_then_box_then_drag(row)
        finally:
            self.steady = False

    def drag_then_box_then_drag(self, row):
        control = yield from self.drag_opens(row)
        if not control:
            self.log_purpose("the drag before the box: %s" % ("nothing opened" if control is None else "not made"))
            return
        self.log_purpose("the drag before the box opened " + control)
        if not (yield from self.meet_box()):
            return
        self.log_purpose("the box met and answered")
        # The event left the player elsewhere: a second drop point where the
        # first one's ground takes nothing.
        after = yield from self.drag_opens(row)
        if after is None:
            after = yield from self.drag_opens(row)
        if after is None:
            raise Fault("drag", "a drag of the bag's row %d onto the ground opened nothing after a system box "
                        "was answered, where the same drag before it opened %s" % (row, control))
        self.log_purpose("the drag after the box: %s" % (after or "not made"))

    def meet_box(self):
        """The Warden's talk: True once a box of the system has been met (and
        answered by the hand) and his event is over."""
        boxes = self.boxes
        self.cleared = 0
        yield from npc_event(BOX_NPC)(self)
        return (yield from self.wait_until(lambda: self.boxes > boxes and not self.event, 20))

    def talk_through(self):
        """An NPC's talk or a vision read through: Enter (or a click) until
        the event ends; a question answered."""
        for _ in range(40):
            if not self.event and time.monotonic() - self.event_seen > 2:
                return
            yield [self.rng.choice(["key Enter", "key Enter", "key Escape", "key Down"]), "sleep 400"]

    def log_purpose(self, what):
        with open(os.path.join(self.work, "purposes.txt"), "a") as f:
            f.write("step %d: %s: %s\n" % (self.steps, self.purpose_name, what))

    def choose_purpose(self):
        """A purpose, those whose held states were entered least first."""
        # A purpose that leads to a held state goes first until it has been
        # entered a few times; the others (a walk, a ring, a page) come
        # between.
        weights = []
        for name, states, _ in self.args.purposes:
            seen = min(self.total_entered(s) for s in states) if states else None
            weights.append(0.1 if seen is None else 1.0 / (1 + seen) ** 2)
        name, _, make = self.rng.choices(self.args.purposes, weights)[0]
        self.purpose_name = name
        self.cleared = 0
        self.log_purpose("begins")
        return make(self)

    def total_entered(self, state):
        return self.args.entered.get(state, 0) + self.entered.get(state, 0)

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
            cx, cy = self.player_point()
            px, py = cx + int(rng.gauss(0, 180)), cy + int(rng.gauss(0, 130))
        else:
            px, py = rng.randrange(width), rng.randrange(height)
        return min(max(px, 0), width - 1), min(max(py, 0), height - 1)

    def random_step(self):
        rng = self.rng
        kind = rng.choices(
            ["click", "in-place", "dclick", "rclick", "drag", "fast-drag", "wheel", "move", "key", "type",
             "command", "gift", "flick", "rflick"],
            [24, 8, 5, 4, 5, 4, 3, 6, 25, 4, 2, 3, 6, 2])[0]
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
        return ["%s %d %d" % (kind, x, y)]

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

    def next_lines(self):
        """The purpose's next step, or the hand's noise between and on top."""
        if self.purpose is None and self.rng.random() < PURPOSE_SHARE:
            self.purpose = self.choose_purpose()
        # No noise while the purpose walks: the walk is planned from where the
        # player stood, and a click of the noise walks him elsewhere.
        if self.purpose is not None and (self.walking or self.steady or self.rng.random() >= NOISE_SHARE):
            try:
                lines = next(self.purpose)
                if lines:
                    return lines
            except StopIteration:
                pass
            self.purpose = None
            self.log_purpose("ends")
        return self.random_step() + [self.pause()]

    def step(self):
        """One random step; False when the program has ended (by Quit)."""
        self.steps += 1
        if self.scene in (3, 4):
            # Out of the field by the system window: back in by the way in.
            quitting = False
            self.purpose = None
            alive = self.back_in()
        else:
            lines = self.next_lines()
            # The system window's question answered (a click, Enter) may quit.
            quitting = self.quitting = "System_Window_Confirm" in self.windows
            alive = self.run_steps(lines, 60)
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
        by the way in, with presses on the field as it fades in (before its
        map is ready) now and then."""
        lines = []
        for line in (WAY_IN_TITLE if self.scene == 4 else "").splitlines() + WAY_IN_SELECT.splitlines():
            if line.startswith("wait-map-ready") and self.rng.random() < 0.5:
                for _ in range(self.rng.randrange(1, 4)):
                    x, y = self.point()
                    lines += ["%s %d %d" % (self.rng.choice(["click", "flick", "rclick"]), x, y), "sleep 100"]
            lines.append(line)
        return self.run_steps(lines, self.args.way_in_seconds)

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


# ---- The purposes: what a player in the sample world comes to do ----

def npc_service(npc, how, icon=None, keep=0):
    def play(life):
        yield from life.visit_npc(npc, how, icon, keep)
    return play


def npc_event(npc):
    """An NPC whose talk plays an event (his lines and question, a vision)."""
    def play(life):
        if not (yield from life.walk_to(life.npc_tile(npc), near=life.rng.choice([2, 4]))):
            return
        point = yield from life.reach_body(life.npc_tile(npc), npc)
        if point is None:
            return
        life.log_purpose("talk " + npc)
        yield life.press("click", point)
        if (yield from life.wait_until(lambda: life.event, 8)):
            life.log_purpose("event")
            yield from life.talk_through()
    return play


def player_service(icon, keep=0):
    def play(life):
        yield from life.visit_player(icon, keep)
    return play


def team_event(life):
    """A team made with Bram (his ring's invitation, the team window's
    form), the Marshal's proposal of the team's event in its panel, and the
    team left again ("+team" said: Bram leaves)."""
    if not life.teamed:
        yield from life.visit_player("PC_FUNC_ICON_INVITE", then=life.team_up)
    if not life.teamed:
        return
    yield from life.visit_npc("Marshal", "talk", then=life.event_panel)
    life.log_purpose("the team left")
    yield ["key Enter", "type +team", "key Enter", "sleep 300"]
    life.teamed = False


def wander(life):
    """A walk to somewhere of the field, as a player goes to look."""
    name = life.rng.choice(sorted(life.world.walkers))
    life.log_purpose("walks to " + name)
    yield from life.walk_to(life.npc_tile(name), near=life.rng.choice([3, 8]))


# (name, the held states it leads to, the purpose)
PURPOSES = [
    ("the Elder's shop", ["store"], npc_service("Elder", "ring", "NPC_FUNC_ICON_STORE", keep=2)),
    ("the Elder's healer", ["store"], npc_service("Elder", "ring", "NPC_FUNC_ICON_HEAL")),
    ("the Elder's talk", ["event"], npc_event("Elder")),
    ("the Seer's vision", ["event"], npc_event("Seer")),
    ("the Banker's storage", ["storage"], lambda life: life.visit_npc("Banker", "talk", then=life.pay_fee)),
    ("the Steward's club storage", ["club-storage"],
     npc_service("Steward", "ring", "NPC_FUNC_ICON_CLUB_DEPOSIT", keep=2)),
    ("the Marshal's fight club", ["fight-club-wait"], npc_service("Marshal", "talk", keep=3)),
    ("the Usher's rooms", ["room"], lambda life: life.visit_npc("Usher", "talk", then=life.sit_in_room("TJS"))),
    ("the Bellman's rooms", ["room"], lambda life: life.visit_npc("Bellman", "talk", then=life.sit_in_room("CTF"))),
    ("the Marshal's team event", ["event-panel"], team_event),
    ("a system box and a drag after it", ["box"], lambda life: life.box_then_drag()),
    ("an exchange with Bram", ["trade"], player_service("PC_FUNC_ICON_EXCHANGE", keep=3)),
    ("gambambo with Bram", ["gambambo"], player_service("PC_FUNC_ICON_ASK_TO_GAMBAMBO", keep=3)),
    ("Bram's menu", [], player_service(None)),
    ("the Keeper's ring", [], npc_service("Keeper", "ring")),
    ("the Guide's warps", [], npc_service("Guide", "talk", keep=1)),
    ("the Vendor's store", [], npc_service("Vendor", "talk", keep=2)),
    ("the Smith's abilities", [], npc_service("Smith", "ring", None, keep=2)),
    ("the Herald's page", [], npc_service("Herald", "talk")),
    ("the Crier's page", [], npc_service("Crier", "talk")),
    ("a walk", [], wander),
]


def build_type(program):
    """The build type of the program's build folder (Release, Debug), from its
    CMake cache two folders up; "" when unknown."""
    cache = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(program))), "CMakeCache.txt")
    try:
        with open(cache) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return ""


def entered_line(entered):
    """The held states and how often each was entered; those never entered too."""
    states = list(HELD_WINDOWS) + sorted(set(entered) - set(HELD_WINDOWS))
    return ", ".join("%s %d" % (state, entered.get(state, 0)) for state in states)


def write_entered(work, entered, played, steps):
    with open(os.path.join(work, "held.txt"), "w") as f:
        f.write("played %.0f s, %d steps\n" % (played, steps))
        for state in list(HELD_WINDOWS) + sorted(set(entered) - set(HELD_WINDOWS)):
            f.write("%s %d\n" % (state, entered.get(state, 0)))


def main():
    parser = argparse.ArgumentParser()
    rws.add_program_arguments(parser)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--seconds", type=float, default=60, help="of random play, the way in not counted")
    # A stall longer than this is a fault: a second on an optimised build (a
    # player feels a stall of one to four seconds); a sanitised build on a
    # machine others share (a load of 40 on 8 cores) draws a frame in three
    # seconds and more at times: five there (ten in CI).
    parser.add_argument("--frame-gap", type=float, default=None)
    parser.add_argument("--known-fault", action="append", choices=[WALK_RULE],
                        help="a fault rule whose finds are said and counted but do not stop the play "
                             "(for a fault known and still open)")
    parser.add_argument("--escape-every", type=int, default=40)
    parser.add_argument("--way-in-seconds", type=int, default=300)
    # The X hand (real X input through a private Xvfb) or the queue's.
    parser.add_argument("--hand", choices=["x", "queue"], default="x")
    # The program's size: 1024 x 768 (its default) or 800 x 600.
    parser.add_argument("--resolution", choices=["1024x768", "800x600"], default="1024x768")
    parser.add_argument("--purpose", action="append", default=[],
                        help="plays only the purposes whose names hold one of these words")
    args = parser.parse_args()
    args.purposes = [p for p in PURPOSES if not args.purpose or any(w in p[0] for w in args.purpose)]
    if not args.purposes:
        parser.error("no purpose is named so")
    if args.frame_gap is None:
        args.frame_gap = 1.0 if build_type(args.program) == "Release" else 5.0
    args.entered = {}  # held state -> times entered, over the lives before
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 31)
    rng = random.Random(args.seed)
    work = os.path.abspath(args.work)
    subprocess.run(["rm", "-rf", work], check=True)
    os.makedirs(work)
    print("random player: seed %d, %g s of play at %s, work %s, frame gap %g s" % (
        args.seed, args.seconds, args.resolution, work, args.frame_gap), flush=True)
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
            since_escape = 0
            while alive and played + time.monotonic() - started < args.seconds:
                alive = life.step()
                since_escape += 1
                # The Escapes come between purposes (a purpose's waits are
                # steps too).
                if alive and since_escape >= args.escape_every and life.purpose is None and life.scene == 0:
                    life.escape_to_system()
                    since_escape = 0
            if alive:
                life.quit()
        except Fault as error:
            fault = error
        played += time.monotonic() - started if started is not None else 0
        steps += life.steps
        for state, count in life.entered.items():
            args.entered[state] = args.entered.get(state, 0) + count
        life.end(fault)
        write_entered(work, args.entered, played, steps)
        if fault is not None:
            report = ("seed %d\nlife %d (%s)\nstep %d\nplayed %.0f s\ninvariant %s\n%s\nreplay: %s\ndump: %s\n"
                      "logs: %s %s %s\n" % (
                          args.seed, number, life.work, life.steps, played, fault.invariant, fault,
                          os.path.join(life.work, "replay.txt"), os.path.join(life.work, "fault.bmp"),
                          os.path.join(life.work, "client.out"), os.path.join(life.work, "client.err"),
                          life.server_log))
            with open(os.path.join(work, "fault.txt"), "w") as f:
                f.write(report)
            print("held states entered: " + entered_line(args.entered))
            print("FAILED: " + report, flush=True)
            sys.exit(1)
        if played >= args.seconds:
            break
    print("played %.0f s, %d steps, %d lives, seed %d" % (played, steps, number, args.seed))
    print("held states entered: " + entered_line(args.entered))
    print("passed", flush=True)


if __name__ == "__main__":
    main()
