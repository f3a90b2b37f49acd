#!/usr/bin/env python3
"""Every check of an autopilot script waits on the state it needs: a dump
(compared with a golden, checked by named pixels or only for not being
black), a check-pixels, a check-misses and the quit (after which the run
checks the server's log of requests) follows, since the last input or the
script's start, a wait on a state (a window, the map, a character, the
pixels, ...). wait-frames and sleep pace input only: on a busy machine a
count of frames or milliseconds that suffices on a quiet one comes before
the state. A dump compared with a golden or checked by named pixels (as
the runs' CMakeLists.txt names it, the two dumps of a --falls check among
them) and a check-pixels follow the wait on their state directly: a count
of frames or time between the wait and the check means the wait was not on
what the check shows. The one count allowed is the later dump of a --falls
check right after its first: the frames between the two are what it
measures.

Usage: autopilot_waits_test.py DIR [CMAKELISTS] (the folder of the scripts;
the file of the runs, DIR/../CMakeLists.txt without it)
"""
import os
import re
import sys

INPUT = {"key", "type", "move", "click", "rclick", "dclick", "drag", "fast-drag", "window-move", "window-click",
         "click-ok", "drag-item", "drag-bag"}
PACING = {"wait-frames", "sleep", "frame-time"}
CHECKS = {"dump", "check-pixels", "check-misses", "quit"}


def steps(text):
    """The (line number, line, words) of each step of a script."""
    for number, line in enumerate(text.splitlines(), 1):
        words = line.split()
        if words and not words[0].startswith("#"):
            yield number, line, words


def unwaited_checks(text):
    """The (line number, line) of each check that follows no state wait since
    the last input or the start."""
    found = []
    waited = False
    for number, line, words in steps(text):
        verb = words[0]
        if verb in INPUT:
            waited = False
        elif verb in PACING:
            pass
        elif verb.startswith("wait-"):
            waited = True
        elif verb in CHECKS and not waited:
            found.append((number, line.strip()))
    return found


def falls_pairs(text):
    """The dumps of the runs' --falls checks: the first's name to the later's."""
    return dict(re.findall(r"--falls[ =]([\w./-]+\.bmp):([\w./-]+\.bmp)@", text))


def compared_dumps(text):
    """The names of the dumps the runs compare with a golden, check by named
    pixels or compare with each other (--golden NAME.bmp=..., --pixel
    NAME.bmp:..., --falls FIRST.bmp:LATER.bmp@...)."""
    falls = falls_pairs(text)
    return set(re.findall(r"--golden[ =]([\w./-]+\.bmp)=", text)) | set(
        re.findall(r"--pixel[ =]([\w./-]+\.bmp):", text)) | set(falls) | set(falls.values())


def counted_checks(text, compared, falls=None):
    """The (line number, line) of each compared dump and check-pixels that
    follows a count of frames or time since its last wait on a state, or no
    such wait since the last input or the start; the later dump of a pair of
    FALLS (first -> later) may follow its first with only a count between."""
    falls = falls or {}
    found = []
    waited = paced = False
    later = None  # the later dump of the pair whose first came last
    for number, line, words in steps(text):
        verb = words[0]
        name = os.path.basename(words[1]) if verb == "dump" and len(words) > 1 else None
        if verb in INPUT:
            waited = paced = False
            later = None
        elif verb in PACING:
            paced = True
        elif verb.startswith("wait-"):
            waited, paced = True, False
            later = None
        elif verb == "check-pixels" or name in compared:
            if (not waited or paced) and not (name is not None and name == later):
                found.append((number, line.strip()))
            later = falls.get(name)
    return found


# Checks of the scripts that still wait on frames or time alone, to be made to
# wait on the state they show (a window's content, a line typed out, a ring
# come to rest) and struck from here. A check not named here fails the test,
# and so does a name here that no longer waits on frames alone, or that a run
# compares with a golden or checks by named pixels: those wait on their state.
LEFTOVERS = {
    ("album.txt", "dump scene_0_album_framing.bmp"),
    ("album.txt", "dump scene_0_album_text.bmp"),
    ("album.txt", "dump scene_0_album_deco.bmp"),
    ("album.txt", "dump scene_0_album_page.bmp"),
    ("album.txt", "dump scene_0_album_view.bmp"),
    ("chat.txt", "dump scene_0_chat_whisper.bmp"),
    ("club.txt", "dump scene_0_club_popup.bmp"),
    ("club.txt", "dump scene_0_club_applicants.bmp"),
    ("club.txt", "dump scene_0_club_notices.bmp"),
    ("event_panel.txt", "dump scene_0_panel_team.bmp"),
    ("hostile.txt", "dump hostile_end.bmp"),
    ("hostile.txt", "quit"),
    ("items.txt", "dump scene_0_bag_description.bmp"),
    ("items.txt", "dump scene_0_quick_slots.bmp"),
    ("journal_warp_web.txt", "dump scene_0_journal_quest.bmp"),
    ("journal_warp_web.txt", "dump scene_0_warp_list.bmp"),
    ("lobbies.txt", "dump scene_0_tjs_wait.bmp"),
    ("messenger.txt", "dump scene_0_one_to_one_bar.bmp"),
    ("messenger.txt", "dump scene_0_messenger_moved.bmp"),
    ("messenger.txt", "dump scene_0_messenger_edit.bmp"),
    ("messenger.txt", "dump scene_0_macro.bmp"),
    ("pastimes.txt", "dump scene_0_cooking_memorize.bmp"),
    ("pastimes.txt", "dump scene_0_cooking_count.bmp"),
    ("pastimes.txt", "dump scene_0_cooking_question.bmp"),
    ("pastimes.txt", "dump scene_0_cooking_cooked.bmp"),
    ("pastimes.txt", "dump scene_0_fishing_lures.bmp"),
    ("pastimes.txt", "dump scene_0_transfer.bmp"),
    ("pastimes.txt", "dump scene_0_roulette_cleared.bmp"),
    ("pastimes.txt", "dump scene_0_gambambo_staked.bmp"),
    ("pastimes.txt", "dump scene_0_gambambo_draw.bmp"),
    ("pastimes.txt", "dump scene_0_gambambo_result.bmp"),
    ("pets_notices.txt", "dump scene_0_premium_notice.bmp"),
    ("pets_notices.txt", "dump scene_0_pet_status.bmp"),
    ("pets_notices.txt", "dump scene_0_pet_look.bmp"),
    ("skills.txt", "dump scene_0_skills_learned.bmp"),
    ("skills.txt", "dump scene_0_skills_current.bmp"),
    ("skills.txt", "dump scene_0_combo_preview.bmp"),
    ("skills.txt", "dump scene_0_combo_finish.bmp"),
    ("storage_store.txt", "dump scene_0_ability_slots.bmp"),
    ("storage_store.txt", "dump scene_0_ability_choice.bmp"),
    ("storage_store.txt", "dump scene_0_ability_equipped.bmp"),
    ("storage_store.txt", "dump scene_0_storage.bmp"),
    ("storage_store.txt", "dump scene_0_store_priced.bmp"),
    ("team.txt", "dump scene_0_minimap_large.bmp"),
    ("team.txt", "dump scene_0_minimap_small.bmp"),
    ("team.txt", "dump scene_0_team_bag.bmp"),
    ("team.txt", "dump scene_0_world_map.bmp"),
    ("team.txt", "dump scene_0_team_mini.bmp"),
    ("team.txt", "dump scene_0_options_keys.bmp"),
    ("trade.txt", "dump scene_0_trade_chosen.bmp"),
    ("trade.txt", "dump scene_0_trade_sell.bmp"),
    ("trade.txt", "dump scene_0_trade_sold.bmp"),
    ("trade.txt", "dump scene_0_trade_repaired.bmp"),
    ("trade.txt", "dump scene_0_healer.bmp"),
    ("trade.txt", "dump scene_0_exchange_offers.bmp"),
    ("trade.txt", "dump scene_0_exchange_confirmed.bmp"),
}

# Scripts and the lines of their checks that wait on nothing.
CASES = [
    ("wait-window A\ndump a.bmp\n", []),
    ("wait-window A\nwait-frames 30\ndump a.bmp\n", []),
    ("dump a.bmp\n", [1]),
    ("wait-map-ready\nclick 1 2\nwait-frames 10\ndump a.bmp\n", [4]),
    ("click 1 2\nsleep 400\ncheck-pixels 0 0 1 1 FFFFFF 1 1\n", [3]),
    ("key Enter\n# wait-window A\nwait-frames 3\nquit\n", [4]),
    ("click 1 2\nwait-pixels 0 0 1 1 FFFFFF 1\ncheck-pixels 0 0 1 1 FFFFFF 1 1\ndump a.bmp\nquit\n", []),
    ("drag-item 0 1 2\nwait-frames 5\ncheck-misses 0\n", [3]),
]

# Scripts with the dump "a.bmp" compared, and the lines of their compared
# checks that a count of frames or time comes before.
COMPARED_CASES = [
    ("click 1 2\nwait-window A\ndump a.bmp\n", []),
    ("click 1 2\nwait-window A\nwait-frames 5\ndump a.bmp\n", [4]),
    ("click 1 2\nwait-window A\nwait-frames 5\ndump b.bmp\n", []),
    ("click 1 2\nwait-window A\nsleep 200\ncheck-pixels 0 0 1 1 FFFFFF 1 1\n", [4]),
    ("wait-ok BOX\nwait-frames 5\nwait-pixels 0 0 1 1 FFFFFF 1\ndump a.bmp\ncheck-pixels 0 0 1 1 FFFFFF 1 1\n", []),
    ("click 1 2\nwait-frames 10\ndump a.bmp\n", [3]),
    ("wait-window A\ndump a.bmp\nwait-frames 3\ndump a.bmp\n", [4]),
]


# Scripts with the dumps "a.bmp" and "b.bmp" a --falls check compares (a
# first), and the lines of their compared checks that a count comes before.
FALLS_CASES = [
    ("wait-pixels 0 0 1 1 FFFFFF 1\ndump a.bmp\nwait-frames 1\ndump b.bmp\n", []),
    ("wait-pixels 0 0 1 1 FFFFFF 1\nwait-frames 1\ndump a.bmp\nwait-frames 1\ndump b.bmp\n", [3]),
    ("wait-window A\nwait-frames 1\ndump b.bmp\n", [3]),
    ("wait-pixels 0 0 1 1 FFFFFF 1\ndump a.bmp\nclick 1 2\nwait-frames 1\ndump b.bmp\n", [5]),
]


def main():
    for text, lines in CASES:
        got = [number for number, _ in unwaited_checks(text)]
        if got != lines:
            print("FAILED: the rule finds lines %s in %r, not %s" % (got, text, lines))
            return 1
    for text, lines in COMPARED_CASES:
        got = [number for number, _ in counted_checks(text, {"a.bmp"})]
        if got != lines:
            print("FAILED: the rule finds compared lines %s in %r, not %s" % (got, text, lines))
            return 1
    for text, lines in FALLS_CASES:
        got = [number for number, _ in counted_checks(text, {"a.bmp", "b.bmp"}, {"a.bmp": "b.bmp"})]
        if got != lines:
            print("FAILED: the rule finds falls lines %s in %r, not %s" % (got, text, lines))
            return 1
    folder = sys.argv[1]
    runs = sys.argv[2] if len(sys.argv) > 2 else os.path.join(folder, os.pardir, "CMakeLists.txt")
    with open(runs, encoding="utf-8") as f:
        runs_text = f.read()
    compared, falls = compared_dumps(runs_text), falls_pairs(runs_text)
    if not compared:
        print("FAILED: %s names no compared dump" % runs)
        return 1
    faults = []
    left = set()
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".txt") or name.endswith("_world.txt"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            text = f.read()
        for number, line in unwaited_checks(text):
            if (name, line) in LEFTOVERS:
                left.add((name, line))
            else:
                faults.append("%s:%d: %s follows no wait on a state" % (name, number, line))
        for number, line in counted_checks(text, compared, falls):
            faults.append("%s:%d: %s is compared after a count of frames or time, not on its state" %
                          (name, number, line))
    for name, line in sorted(LEFTOVERS):
        words = line.split()
        if words[0] == "check-pixels" or (words[0] == "dump" and os.path.basename(words[1]) in compared):
            faults.append("%s: %s is compared: it cannot be left over" % (name, line))
    for name, line in sorted(LEFTOVERS - left):
        faults.append("%s: %s waits on a state now: strike it from the leftovers" % (name, line))
    for fault in faults:
        print(fault)
    if faults:
        print("FAILED: %d checks wait only on frames or time" % len(faults))
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
