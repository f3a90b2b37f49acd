#!/usr/bin/env python3
"""The random player's checks stop at the fault a broken program shows, each
at its own invariant, and pass a program that behaves: fed the log lines
that a client (or qmserver) with a fault put in leaves (it stops drawing, it
ends with status 0 on a key, Escape no longer opens the system window, a
shop's window goes while the server still holds the player there, it sends
a slot past the bag's last or a request no one serves, a heap overflow), and
the lines of the same moments played right. No program runs: the player's
own Life reads the lines from stand-ins of its pipes and the server's log.

Usage: random_player_checks_test.py
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import random_player as rp  # noqa: E402


class Pipe:
    """The lines a program wrote on one of its pipes, as Stream keeps them."""

    def __init__(self):
        self.lines, self.late = [], []

    def add(self, *lines):
        self.lines.extend((time.monotonic(), line) for line in lines)

    def since(self, at):
        return self.lines[at:], len(self.lines)

    def join(self, timeout=None):
        # Lines written as the program ended are read once its pipe closes.
        self.add(*self.late)
        self.late = []


class Program:
    """The program's process: running (None) or ended with a status; an end
    may come only after a number of looks at it."""

    def __init__(self, status=None, after=0):
        self.status, self.after = status, after

    def poll(self):
        if self.after > 0:
            self.after -= 1
            return None
        return self.status

    def wait(self, timeout=None):
        if self.status is None:
            raise subprocess.TimeoutExpired("quillmarrow", timeout)
        return self.status


class Watched(rp.Life):
    """A life whose program and server are stand-ins: its checks read what
    the test writes, and its hand answers each step as the program would."""

    def __init__(self, work):
        self.args = argparse.Namespace(frame_gap=10.0, resolution="1024x768", seed=1, way_in_seconds=300,
                                       entered={}, purposes=rp.PURPOSES)
        self.work = work
        self.out, self.err, self.client = Pipe(), Pipe(), Program()
        self.server_log = os.path.join(work, "server.log")
        open(self.server_log, "w").close()
        self.rng = random.Random(1)
        self.world = rp.World(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo",
                                           "world.txt"))
        self.watch()
        self.answer = lambda step: []  # the program's log lines for a step played

    def server(self, *lines):
        with open(self.server_log, "a") as f:
            f.writelines(line + "\n" for line in lines)

    def age(self, seconds):
        """Everything seen so far was seen SECONDS earlier."""
        self.frame_time -= seconds
        self.event_seen -= seconds if self.event_seen else 0
        self.held_since = {state: at - seconds for state, at in self.held_since.items()}
        self.window_seen = {name: at - seconds for name, at in self.window_seen.items()}
        self.box_since = self.box_since - seconds if self.box_since is not None else None

    def run_steps(self, lines, timeout):
        for line in lines:
            self.out.add(*self.answer(line))
        self.check()
        return self.client.poll() is None


# Longer than a held window is given to show with the CI's frame gap.
HELD_WAIT = 6

# The system window and its buttons as the program logs them at 1024 x 768.
SYSTEM_SHOWN = ["autopilot shown SYSTEM_WINDOW 442 266 140 236 top"] + [
    "autopilot shown SYSTEM_WIN_FUNCTION_BTN 452 %d 120 26" % y for y in (274, 322, 370, 418, 466)]
SYSTEM_CONFIRM = "autopilot shown System_Window_Confirm 362 334 300 100 top"
STORE_SHOWN = "autopilot shown TRADE_WINDOW 200 120 330 420 top"
STORE_HIDDEN = "autopilot hidden TRADE_WINDOW 200 120 330 420 top"
OVERFLOW = [
    "==4242==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000a1b5f8 at pc 0x55d5 bp 0x7ffd",
    "WRITE of size 1 at 0x602000a1b5f8 thread T0",
]


def fault_of(action):
    """The invariant the action stopped at, and its text; (None, "") when it passed."""
    try:
        action()
    except rp.Fault as fault:
        return fault.invariant, str(fault)
    return None, ""


# ---- What each case plays: (name, the lines and moves, the invariant and
# a word of its text, or None where all holds) ----

def drawing(life):
    life.out.add("autopilot frame 534 event 0")
    life.check()
    life.out.add("autopilot frame 540 event 0")
    life.age(3)
    life.check()


def stops_drawing(life):
    life.out.add("autopilot frame 534 event 0")
    life.check()
    life.age(11)  # ten seconds is CI's gap
    life.check()


def beats(program_gap):
    """Frame lines with the program's clock: the driver sees none for
    longer than the gap (it was kept waiting) while the program's own clock
    moved a quarter of a second, or the program's clock says it stalled."""

    def play(life):
        life.args.frame_gap = 1.0  # the optimised build's
        life.out.add("autopilot frame 534 event 0 at 12 12 screen 512 372 ms 40000")
        life.check()
        life.age(3)
        life.check()
        life.out.add("autopilot frame 549 event 0 at 12 12 screen 512 372 ms %d" % (40000 + program_gap))
        life.check()

    return play


def box_stands(answered):
    """A system box stands past the frame gap (the program draws nothing
    meanwhile); the hand answers it and the frames go on, or it stands on."""

    def play(life):
        life.out.add("autopilot frame 534 event 0")
        life.err.add(rp.BOX_CAPTION + ": Event command: the walk's target cell cannot be reached.")
        life.check()
        life.age(12)
        life.check()
        if answered:
            life.err.add(rp.BOX_ANSWERED)
            life.check()
            life.out.add("autopilot frame 535 event 0")
        else:
            life.age(rp.BOX_SECONDS)
        life.check()

    return play


def ends_on_a_key(life):
    life.out.add("autopilot frame 534 event 0")
    life.client = Program(0)
    life.check()


def ends_after_the_steps_last_check(scene):
    def play(life):
        # The step's own checks saw it running; it had ended by the step's
        # end (in the field, or on the way back in from the title).
        life.out.add("autopilot frame 534 event 0")
        life.scene = scene
        life.client = Program(0, after=1)
        life.step()

    return play


def quit_by_the_question(life):
    life.out.add("autopilot frame 534 event 0", *SYSTEM_SHOWN, SYSTEM_CONFIRM)
    life.scene = 0
    life.check()
    life.client = Program(0, after=1)
    if life.step():
        raise AssertionError("the step after the Quit's question went on")


def quit_by_the_question_ends_3(life):
    life.out.add("autopilot frame 534 event 0", *SYSTEM_SHOWN, SYSTEM_CONFIRM)
    life.scene = 0
    life.check()
    life.client = Program(3, after=1)
    life.step()


def escape_shows_the_menu_on_the_second(life):
    presses = []

    def answer(step):
        presses.extend([step] if step == "key Escape" else [])
        return SYSTEM_SHOWN if len(presses) == 2 and step == "key Escape" else []

    life.answer = answer
    life.out.add("autopilot frame 534 event 0")
    life.escape_to_system()


def escape_closes_each_window_first(*windows):
    """WINDOWS ("NAME X Y W H", with its parts after it) shown in that order:
    each Escape closes the top one, and the one after the last shows the menu."""
    def play(life):
        shown = list(windows)

        def answer(step):
            if step != "key Escape":
                return []
            if not shown:
                return SYSTEM_SHOWN
            return ["autopilot hidden " + w for w in shown.pop()]

        life.answer = answer
        life.out.add("autopilot frame 534 event 0", *["autopilot shown " + w for parts in windows for w in parts])
        life.check()  # the step that opened the last saw them all
        life.escape_to_system()

    return play


# The same notice asked for eight times stands eight times in one place (the
# messenger's "switched off", H pressed again and again).
STACKED_BOXES = [["MESSAGE_BOX 280 200 240 88 top"]] * 8
# At 800 x 600 the pet album all but fills the screen, and the windows opened
# over it stand inside it: each is a window of its own all the same.
INSIDE_THE_ALBUM = [
    ["Pet_Album_View_Window 24 20 751 560 top", "ALBUM_VIEW_EXIT_BUTTON 704 43 34 30"],
    ["ItemEquipWindow 550 -152 214 440 top"],
    ["COMBO_WINDOW 492 0 272 160 top", "COMBO_SET_BUTTON 499 112 8 40"],
    ["Club_BaseWindow 384 72 380 262 top", "CLUBBASE_INFOTAB_BTN 389 105 48 18"],
    ["SKILL_WINDOW 388 108 376 282 top", "SKILL_WIN_01_SCROLLBAR 749 139 11 174"],
    ["MESSAGE_BOX 280 200 240 88 top", "MESSAGEBOX_OK_BTN 456 263 45 17"],
    ["CChatMacroWindow 250 150 270 155 top"],
    ["TEAM_WINDOW 524 180 240 256 top"],
    ["ItemInventoryWindow 420 36 344 210 top", "ITEM_INVEN_SCROLLBAR 748 64 12 162"],
    ["Z5_OPTION_WINDOW 494 216 270 372 top", "OPTION_WIN_CLOSE_BUTTON 741 221 16 16"],
]


def escape_leaves_the_field(life):
    # The step before answered the menu's question for Characters: the
    # first Escape lands as the field goes, and no more are pressed (on the
    # title, Escape ends the program).
    presses = []

    def answer(step):
        presses.extend([step] if step == "key Escape" else [])
        return ["autopilot scene 3"] if step == "key Escape" else []

    life.answer = answer
    life.scene = 0
    life.out.add("autopilot frame 534 event 0")
    life.escape_to_system()
    if len(presses) != 1:
        raise AssertionError("%d Escapes pressed out of the field" % len(presses))


def escape_never_shows_the_menu(life):
    life.out.add("autopilot frame 534 event 0")
    life.escape_to_system()


def escape_shows_the_menu_under_its_question(life):
    # A question of the menu's own, still open, keeps its buttons from a press.
    life.out.add("autopilot frame 534 event 0", *SYSTEM_SHOWN, SYSTEM_CONFIRM)
    life.escape_to_system()


def quit_ends_with_status(status):
    def play(life):
        life.out.add("autopilot frame 534 event 0")
        life.answer = lambda step: SYSTEM_SHOWN if step == "key Escape" else []
        life.client = Program(status, after=3)
        life.quit()

    return play


def quit_with_the_menu_dragged_past_the_edge(life):
    """The system window dragged aside past the screen's right edge, its Quit
    out of sight: the next Escape puts it away and the one after shows it in
    the middle, where its Quit is clicked and the question's OK ends the
    program. A click out of sight is no player's: nothing answers it."""
    aside = [line.replace("shown", "%s").replace(" 442 ", " 1003 ").replace(" 452 ", " 1013 ")
             for line in SYSTEM_SHOWN]
    escapes = []

    def answer(step):
        if step == "key Escape":
            escapes.append(step)
            return [[line % "shown" for line in aside], [line % "hidden" for line in aside],
                    SYSTEM_SHOWN][min(len(escapes), 3) - 1]
        if step == "click 512 479":
            return [SYSTEM_CONFIRM]
        if step == "click-ok System_Window_Confirm" and SYSTEM_CONFIRM in [l for _, l in life.out.lines]:
            life.client = Program(0)
        return []

    life.out.add("autopilot frame 534 event 0")
    life.answer = answer
    life.quit()
    if not isinstance(life.client, Program) or life.client.status != 0:
        raise rp.Fault("escape", "the Quit was clicked out of sight")


def store_held_and_shown(life):
    life.out.add("autopilot frame 534 event 0", STORE_SHOWN)
    life.server("c2 <- 5/1/0 opens the list", "c2 holds store")
    life.check()
    life.age(HELD_WAIT)
    life.check()


def store_hidden(told):
    """The shop's window shown, then hidden: with its close told, or alone."""

    def play(life):
        life.out.add("autopilot frame 534 event 0", STORE_SHOWN)
        life.server("c2 holds store")
        life.check()
        life.age(HELD_WAIT)
        life.out.add("autopilot frame 560 event 0", STORE_HIDDEN)
        if told:
            life.server("c2 <- 5/129 leaves NPC 500002", "c2 holds none")
        life.check()
        life.age(HELD_WAIT)
        life.check()

    return play


def store_held_as_the_program_leaves(life):
    # The system window's Title: the shop's window goes with the field, and
    # the connection that held the store hangs up; the way back in connects
    # anew, held in nothing.
    life.out.add("autopilot frame 534 event 0", STORE_SHOWN)
    life.server("c2 holds store")
    life.check()
    life.age(HELD_WAIT)
    life.out.add("autopilot frame 560 event 0", STORE_HIDDEN, "autopilot scene 4 frame 560")
    life.server("c2 hung up")
    life.check()
    life.age(HELD_WAIT)
    life.check()
    life.server("c3 connected to 127.0.0.1", "c3 holds none", "c3 <- 0 version 1")
    life.check()


def store_held_and_never_shown(life):
    life.out.add("autopilot frame 534 event 0")
    life.server("c2 holds store")
    life.check()
    life.age(HELD_WAIT / 3)
    life.check()  # within the grace
    life.age(HELD_WAIT * 2 / 3)
    life.check()


def event_held(played):
    def play(life):
        life.out.add("autopilot frame 534 event %d" % played)
        life.server("c2 holds event")
        life.check()
        life.age(HELD_WAIT)
        life.out.add("autopilot frame 540 event %d" % played)
        life.check()

    return play


def drag_after_box(opens):
    """A bag row dragged onto the ground before the Warden's box opens the
    amount prompt; the same drag after the box opens it (OPENS) or, tried
    twice, nothing."""

    def play(life):
        drops = [True, True] if opens else [True, False, False]  # after the box, a second try
        prompt = "NUMBER_EDIT_CONTROL 452 350 120 60 top"

        def answer(step):
            if step == "key I":
                return ["autopilot shown ItemInventoryWindow 640 108 344 210 top"]
            if step.startswith(("drag ", "fast-drag ")) and drops.pop(0):
                return ["autopilot shown " + prompt]
            if step == "key Escape" and "NUMBER_EDIT_CONTROL" in life.windows:
                return ["autopilot hidden " + prompt]
            return []

        def meet_box():
            life.err.add(rp.BOX_CAPTION + ": Event command: the walk's target cell cannot be reached.")
            yield ["sleep 100"]
            return True

        life.answer, life.meet_box = answer, meet_box
        for lines in life.box_then_drag():
            life.run_steps(lines, 60)
        if life.boxes != 1 or drops:
            raise AssertionError("%d boxes met, %d drags left" % (life.boxes, len(drops)))

    return play


def server_says(*lines):
    def play(life):
        life.out.add("autopilot frame 534 event 0")
        life.server(*lines)
        life.check()

    return play


def asked_twice(double_clicked):
    """The exchange asked of Bram, taken, and asked again at once: by the
    second press of a double click on the ring's icon (the program asks once
    until the answer comes), or by a press that sent it twice."""

    def play(life):
        life.out.add("autopilot frame 534 event 0")
        life.run_steps(["dclick 551 351" if double_clicked else "click 551 351"], 60)
        life.server("c2 <- 74/0 begins with Bram", "c2 holds trade",
                    "c2 <- 74/0 refused [in-trade]: Ardent has an exchange open")
        life.check()

    return play


def walked(event, *lines):
    """The player walked from the start (reports taken), then the server said
    LINES; EVENT: an event ran (its last frame) a second before."""
    def play(life):
        life.out.add("autopilot frame 534 event 0")
        life.server("c2 <- 43 Ardent", "c2 <- 51 13 16", "c2 <- 51 14 20")
        life.check()
        if event:
            life.out.add("autopilot frame 540 event 1")
            life.check()
            life.out.add("autopilot frame 546 event 0")
            life.check()
            life.event_seen -= 1
        life.server(*lines)
        life.check()

    return play


def reports(*lines, status=None, late=False):
    def play(life):
        life.out.add("autopilot frame 534 event 0")
        life.client = Program(status)
        if late:
            life.err.late.extend(lines)
        else:
            life.err.add(*lines)
        life.check()

    return play


CASES = [
    ("drawing", drawing, None),
    ("the program stops drawing", stops_drawing, ("frames", "no frame drawn")),
    ("the driver kept waiting while the program drew", beats(250), None),
    ("the program's clock says it stalled", beats(1600), ("frames", "by its own clock")),
    ("a system box stands past the gap and is answered", box_stands(True), None),
    ("a system box stands unanswered", box_stands(False), ("frames", "unanswered")),
    ("the program ends with status 0 on a key", ends_on_a_key, ("frames", "status 0 without Quit")),
    ("the program ends after the step's last check", ends_after_the_steps_last_check(0),
     ("frames", "status 0 without Quit")),
    ("the program ends on the way back in", ends_after_the_steps_last_check(4), ("frames", "status 0 without Quit")),
    ("the Quit's question answered ends the program", quit_by_the_question, None),
    ("the Quit's question answered ends with status 3", quit_by_the_question_ends_3,
     ("escape", "status 3 after Quit")),
    ("the second Escape shows the system window", escape_shows_the_menu_on_the_second, None),
    ("Escape closes eight notice boxes in one place, then shows the system window",
     escape_closes_each_window_first(*STACKED_BOXES), None),
    ("Escape closes ten windows standing inside the album, then shows the system window",
     escape_closes_each_window_first(*INSIDE_THE_ALBUM), None),
    ("the field left for Characters stops the Escapes", escape_leaves_the_field, None),
    ("Escape never shows the system window", escape_never_shows_the_menu, ("escape", "did not show")),
    ("the system window's question stands", escape_shows_the_menu_under_its_question,
     ("escape", "did not show")),
    ("Quit ends with status 0", quit_ends_with_status(0), None),
    ("Quit reaches the system window dragged past the screen's edge", quit_with_the_menu_dragged_past_the_edge,
     None),
    ("Quit ends with status 3", quit_ends_with_status(3), ("escape", "status 3 after Quit")),
    ("a shop held and shown", store_held_and_shown, None),
    ("a shop left by its close", store_hidden(True), None),
    ("a shop held as the program leaves for the title", store_held_as_the_program_leaves, None),
    ("a shop held and never shown", store_held_and_never_shown, ("held", "no window of it is shown")),
    ("a shop's window hidden while held", store_hidden(False), ("held", "hidden without telling it")),
    ("an event held and played", event_held(1), None),
    ("an event held and not played", event_held(0), ("held", "no window of it is shown")),
    ("a drag after a system box opens the amount prompt", drag_after_box(True), None),
    ("a drag after a system box opens nothing", drag_after_box(False), ("drag", "after a system box")),
    ("a slot past the bag's last",
     server_says("c2 <- 28 refused [slot-out-of-range]: bag slot 200 is past the last, 64"),
     ("refusals", "slot-out-of-range")),
    ("an exchange asked again by a double click's second press", asked_twice(True), ("refusals", "in-trade")),
    ("an exchange asked twice by one click", asked_twice(False), ("refusals", "in-trade")),
    ("a request no one serves", server_says("c2 <- 250 refused [not-served]: the server takes no request 250"),
     ("refusals", "not-served")),
    ("a request logged not served", server_says("c2 <- 250/1 not served"), ("refusals", "not served")),
    ("a price above the purse, an item without use and a pet record",
     server_says("c2 <- 5/1/1 refused [cannot-pay]: a price of 500 where the purse holds 20",
                 "c2 <- 28 refused [no-use]: bag slot 0 holds Wild Herb, which has no use",
                 "c2 <- 69/1/0 pet record: no pet in this world",
                 "c2 <- 20 talks to Idler, who has nothing to say"), None),
    ("a walk report the server finds too far, outside an event",
     walked(False, "c2 <- 51 refused [walk-step]: the tile 8,32 is 22 tiles from the player at 8,54 (12 at the most)"),
     ("refusals", "walk-step")),
    ("a walk report the server finds too far as an event ends",
     walked(True, "c2 <- 51 refused [walk-step]: the tile 8,32 is 22 tiles from the player at 8,54 (12 at the most)"),
     None),
    # At 1024 x 768 the Guide at 15,13 stands on the screen of a player at
    # 14,20 (his last report), whom the server holds far off.
    ("an NPC on the screen refused as out of reach",
     walked(False, "c2 <- 20 refused [npc-out-of-reach]: Guide at 15,13 is 41 tiles from the player at 15,54"),
     ("refusals", "npc-out-of-reach")),
    ("an NPC off the screen refused as out of reach",
     walked(False, "c2 <- 20 refused [npc-out-of-reach]: Registrar at 58,24 is 44 tiles from the player at 14,20"),
     None),
    ("a heap overflow", reports(*OVERFLOW), ("sanitizer", "heap-buffer-overflow")),
    ("a heap overflow whose report comes as the program ends", reports(*OVERFLOW, status=1, late=True),
     ("sanitizer", "heap-buffer-overflow")),
    ("undefined behaviour", reports("core/x.cpp:12:5: runtime error: signed integer overflow", status=1),
     ("sanitizer", "runtime error")),
    ("standard error without a report", reports("PLANT nothing", "Suppressions used:"), None),
]

# The server's refusals a player's free hand may earn (None) and those only
# a faulty client does (the rule).
REFUSALS = [
    ("<- 48/8 refused [slot-empty]: bag slot 3 holds nothing", "slot-empty"),
    ("<- 74/2 refused [in-trade]: Ardent has an exchange open", "in-trade"),
    ("<- 8 refused [in-trade]: Ardent has an exchange open", None),
    ("<- 81/lobby/3/3 refused [not-in-room]: Ardent sits in no room", "not-in-room"),
    ("<- 114/9 refused [not-served]: the server takes no request 114/9", "not-served"),
    ("<- 5/1/1 refused [bag-full]: no room in the bag for Red Potion", None),
    ("<- 5/8/1 refused [no-prize]: bag slot 2 holds Leather Vest, no prize of the roulette", None),
    ("<- 78/2/1 refused [no-lure]: bag slot 0 holds Wild Herb, no lure", None),
    ("<- 28 refused [no-use]: bag slot 0 holds Wild Herb, which has no use", None),
    ("<- 59 refused [no-command]: the world keeps no chat command for \"Mira\"", None),
    ("<- 59 refused [no-command]: the world keeps no chat command for the word alone", None),
    ("<- 59 refused [not-served]: no chat command of kind 4", "not-served"),
    ("<- 41 refused [no-gift]: bag slot 0 dropped on 700000: the world takes no gifts", None),
    ("<- 50 refused [no-posture]: held down asked for: the world keeps no postures", None),
    ("<- 5/0 opens NPC 500002", None),
    ("struck by Slime for 11", None),
]


# What the hand does now and then, each reached by the step choice within a
# few hundred steps: Insert (the posture), a chat command after the slash
# (the chat line opened, the command typed and sent), and a bag row dragged
# onto the server's player (the bag opened first by I when it is not shown).
HAND_REACHES = [
    ("Insert", lambda steps: steps == ["key Insert"]),
    ("a chat command", lambda steps: len(steps) == 3 and steps[0] == steps[2] == "key Enter"
     and steps[1].startswith("type /")),
    ("the bag opened for a gift", lambda steps: steps == ["key I"]),
    ("a gift", lambda steps: steps[0].startswith("drag-to-char ")
     and steps[0].endswith(" %d" % rp.SERVER_PLAYER)),
    ("a flick", lambda steps: steps[0].startswith("flick ")),
    ("a right flick", lambda steps: steps[0].startswith("rflick ")),
]


def hand_reaches(work):
    """The failures of HAND_REACHES over 600 steps, half of them with the bag shown."""
    life = Watched(work)
    seen = set()
    for step in range(600):
        life.tops = {"ItemInventoryWindow": [(421, 108, 344, 210)]} if step % 2 else {}
        steps = life.random_step()
        seen.update(name for name, reached in HAND_REACHES if reached(steps))
    return ["the hand never reached %s in 600 steps" % name for name, _ in HAND_REACHES if name not in seen]


def main():
    failures = []
    for line, rule in REFUSALS:
        if rp.refused_by_fault(line) != (rule is not None):
            failures.append("%r: %s" % (line, "a faulty client's refusal (%s) passed" % rule if rule
                                        else "taken for a faulty client's"))
    with tempfile.TemporaryDirectory() as work:
        failures += hand_reaches(work)
        for number, (name, play, expected) in enumerate(CASES):
            case = os.path.join(work, "case%d" % number)
            os.makedirs(case)
            invariant, text = fault_of(lambda: play(Watched(case)))
            if expected is None and invariant is not None:
                failures.append("%s: stopped at %s" % (name, text))
            elif expected is not None and (invariant != expected[0] or expected[1] not in text):
                failures.append("%s: expected %s (%s), got %s" % (name, expected[0], expected[1],
                                                                  text or "no fault"))
    for failure in failures:
        print("FAILED: " + failure)
    if failures:
        sys.exit(1)
    print("passed")


if __name__ == "__main__":
    main()
