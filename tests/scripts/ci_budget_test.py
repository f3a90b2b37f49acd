#!/usr/bin/env python3
"""The time budget of .ci/run (scripts/ci_budget): each step is judged by the
reference timed just before it and just after it, so load during one step
raises that step's limits and no other's; a step twice as slow as its cost
still fails, busy machine or not; a times file with references only at the
start and the end judges every step by the slower of the two, as it always
did. A step whose line has its cores' busy seconds is judged on the cores
other processes left it: neighbours that held a core through a long step
the references between steps never met do not fail it, and a step slow from
its own waits on idle cores, or from its own CPU seconds, still fails. And .ci/run, its steps made into stand-ins that do nothing, times the
reference before its first step and after each one, and a step that fails
ends it with a failure.

Usage: ci_budget_test.py --source ROOT --work DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

# Limits that are easy to reckon with: on two cores a step's wall limit is
# its wall figure, and the reference's figures are 1.5 s.
BUDGET = """\
#            cpu    wall
reference    1.5     1.5
# step        cpu     wall  serial
setup          10       10      10
build         100       50      10
tests         200      100      20
total           -      200      40
"""

QUIET = "reference 1.50 1.50"
# Two other builds beside the run: the reference's copies wait three times as
# long for the cores and do a little less work a CPU second.
BUSY = "reference 4.50 1.80"

# name, the times file, whether the run passes, patterns the output holds
# (a step's row starts with its name, the reference's wall seconds before and
# after it and the wall factor, then its CPU seconds and the CPU factor).
CASES = [
    ("a quiet run within its limits",
     [QUIET, "setup 5 6", QUIET, "build 60 120", QUIET, "tests 150 300", QUIET], True,
     [r"^setup +1\.50 / 1\.50 +1\.00 +1\.50 / 1\.50 +1\.00 ", r"^tests .* 150 +100 +1\.50 +300 +200 +1\.50$",
      r"within the budget"]),
    ("load during the tests step only: that step scaled, the others not",
     [QUIET, "setup 5 6", QUIET, "build 60 120", QUIET, "tests 280 336", BUSY], True,
     [r"^setup +1\.50 / 1\.50 +1\.00 +1\.50 / 1\.50 +1\.00 ", r"^build +1\.50 / 1\.50 +1\.00 +1\.50 / 1\.50 +1\.00 ",
      r"^tests +1\.50 / 4\.50 +3\.00 +1\.50 / 1\.80 +1\.20 +280 +300 +0\.93 +336 +240 +1\.40$",
      r"^total +2\.62 +345 +525 ", r"within the budget"]),
    ("load during the build step only, which made it slower",
     [QUIET, "setup 5 6", BUSY, "build 250 200", QUIET, "tests 150 300", QUIET], True,
     [r"^setup +1\.50 / 4\.50 +3\.00 ", r"^build +4\.50 / 1\.50 +3\.00 ", r"^tests +1\.50 / 1\.50 +1\.00 ",
      r"within the budget"]),
    ("a step twice as slow on a quiet machine fails, though another step met load",
     [QUIET, "setup 5 6", QUIET, "build 110 130", QUIET, "tests 280 330", BUSY], False,
     [r"over the budget: build took 110 s, more than 2 times its 50 s"]),
    ("a step twice as slow on a busy machine fails",
     [BUSY, "setup 15 6", BUSY, "build 160 130", BUSY, "tests 620 800", BUSY], False,
     [r"over the budget: tests took 620 s, more than 2 times its 300 s",
      r"over the budget: tests used 800 s of CPU, more than 2 times its 240 s"]),
    ("a step's CPU seconds twice its cost fail though its wall time is within",
     [QUIET, "setup 5 6", QUIET, "build 60 210", QUIET, "tests 150 300", QUIET], False,
     [r"over the budget: build used 210 s of CPU, more than 2 times its 100 s"]),
    ("the old form: references at the start and the end scale every step by the slower",
     [QUIET, "setup 5 6", "build 90 130", "tests 350 500", "reference 3.00 3.00"], True,
     [r"^setup +1\.50 / 3\.00 +2\.00 +1\.50 / 3\.00 +2\.00 ", r"^build +1\.50 / 3\.00 +2\.00 ",
      r"^tests +1\.50 / 3\.00 +2\.00 +1\.50 / 3\.00 +2\.00 +350 +200 +1\.75 +500 +400 +1\.25$",
      r"^total +2\.00 +445 +400 ", r"within the budget"]),
    ("the old form: a step past twice its scaled limit fails as before",
     [QUIET, "setup 5 6", "build 90 130", "tests 420 500", "reference 3.00 3.00"], False,
     [r"over the budget: tests took 420 s, more than 2 times its 200 s"]),
    ("no reference: the limits stand unscaled",
     ["setup 5 6", "build 90 130", "tests 150 300"], True,
     [r"^build +- / - +1\.00 ", r"no reference timed in .*: the limits stand unscaled", r"within the budget"]),
    ("neighbours held one of the two cores through the tests step, the references quiet: judged on one core",
     [QUIET, "setup 5 6", QUIET, "build 60 120", QUIET, "tests 280 150 430.00", QUIET], True,
     [r"^tests +1\.50 / 1\.50 +2\.00 +1\.50 / 1\.50 +1\.00 +280 +200 +1\.40 +150 +200 +0\.75 +1\.00$",
      r"within the budget"]),
    ("the same step without its cores' busy seconds fails on the quiet references",
     [QUIET, "setup 5 6", QUIET, "build 60 120", QUIET, "tests 280 150", QUIET], False,
     [r"over the budget: tests took 280 s, more than 2 times its 100 s"]),
    ("a step slow from its own waits, nobody else on its cores, fails",
     [QUIET, "setup 5 6", QUIET, "build 60 120", QUIET, "tests 250 150 150.00", QUIET], False,
     [r"^tests .* 2\.00$", r"over the budget: tests took 250 s, more than 2 times its 100 s"]),
    ("a step's CPU seconds past twice its cost fail, neighbours or not",
     [QUIET, "setup 5 6", QUIET, "build 60 120", QUIET, "tests 280 420 700.00", QUIET], False,
     [r"over the budget: tests used 420 s of CPU, more than 2 times its 200 s"]),
    ("the cores a step kept busy itself are free ones, whatever the busy seconds say",
     [QUIET, "setup 5 6", QUIET, "build 60 120", QUIET, "tests 150 300 900.00", QUIET], True,
     [r"^tests .* 150 +100 +1\.50 +300 +200 +1\.50 +2\.00$"]),
    ("a step the budget does not name fails",
     [QUIET, "setup 5 6", QUIET, "docs 3 3", QUIET], False, [r"over the budget: docs has no line in "]),
    ("a reference line without its CPU seconds is an error, not a guess",
     [QUIET, "setup 5 6", "reference 1.50"], False,
     [r"times\.txt:3: expected: step wall cpu \[busy\], or: reference wall cpu"]),
    ("a reference of no time, or not a number, is an error, not a limit scaled away",
     [QUIET, "setup 5 6", "reference nan nan"], False,
     [r"times\.txt:3: expected: step wall cpu \[busy\], or: reference wall cpu"]),
    ("busy seconds that are not a number are an error, not free cores",
     [QUIET, "setup 5 6 nan", QUIET], False, [r"times\.txt:2: expected: step wall cpu \[busy\], or: reference wall cpu"]),
    ("a reference that took nothing is an error, not a division by zero",
     ["reference 0 0", "setup 5 6", QUIET], False,
     [r"times\.txt:1: expected: step wall cpu \[busy\], or: reference wall cpu"]),
]


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def judge(source, work):
    budget = os.path.join(work, "budget")
    with open(budget, "w") as f:
        f.write(BUDGET)
    times = os.path.join(work, "times.txt")
    for name, lines, passes, patterns in CASES:
        with open(times, "w") as f:
            f.write("\n".join(lines) + "\n")
        run = subprocess.run([sys.executable, os.path.join(source, "scripts", "ci_budget"), times, "--budget", budget,
                              "--cores", "2"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if (run.returncode == 0) != passes:
            fail("%s: ci_budget ended with %d:\n%s" % (name, run.returncode, run.stdout))
        for pattern in patterns:
            if not re.search(pattern, run.stdout, re.M):
                fail("%s: no line matches %r in:\n%s" % (name, pattern, run.stdout))


def ci_run_times_each_step(source, work):
    """.ci/run on a copy whose steps do nothing: a reference line before the
    first step and after each, the steps the budget names, and its table."""
    root = os.path.join(work, "root")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, "scripts"))
    shutil.copytree(os.path.join(source, ".ci"), os.path.join(root, ".ci"))
    # The copy's reference is a hundredth of the real one: what is checked is
    # where the timings come, and the two runs time it twenty times.
    with open(os.path.join(source, "scripts", "ci_budget")) as f:
        text = f.read()
    quick = text.replace("range(10000000)", "range(100000)")
    if quick == text:
        fail("scripts/ci_budget's reference loop is not where the test looks for it")
    # The copy runs on the interpreter this test runs on: .ci/run starts it
    # about thirty times a run, and a "python3" found on the PATH may be a
    # wrapper that costs more than the copy's whole work (a version
    # manager's shim: 0.6 s of CPU a start).
    first, rest = quick.split("\n", 1)
    if not first.startswith("#!"):
        fail("scripts/ci_budget has no #! line for the test to point at its interpreter")
    quick = "#!%s\n%s" % (sys.executable, rest)
    with open(os.path.join(root, "scripts", "ci_budget"), "w") as f:
        f.write(quick)
    # Every script a step of .ci/run calls is a stand-in, a step added later too.
    with open(os.path.join(source, ".ci", "run")) as f:
        stepped = re.findall(r"^step \S+ scripts/(\S+)", f.read(), re.M)
    if "suite_build" not in stepped:
        fail(".ci/run names no step scripts/suite_build: its steps are read wrongly")
    for script in stepped:
        with open(os.path.join(root, "scripts", script), "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
    with open(os.path.join(root, "scripts", "run_tests"), "w") as f:
        f.write("#!/bin/sh\necho '100% tests passed, 0 tests failed out of 1'\n")
    for script in os.listdir(os.path.join(root, "scripts")):
        os.chmod(os.path.join(root, "scripts", script), 0o755)
    # One core, so that each timing of the reference is one copy.
    core = min(os.sched_getaffinity(0))
    run = subprocess.run([os.path.join(root, ".ci", "run")], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True, preexec_fn=lambda: os.sched_setaffinity(0, {core}))
    if run.returncode != 0:
        fail(".ci/run ended with %d:\n%s" % (run.returncode, run.stdout))
    with open(os.path.join(root, "build", "ci_times.txt")) as f:
        lines = [line.split() for line in f if line.strip()]
    kinds = [words[0] for words in lines]
    for words in lines:
        if words[0] != "reference" and (len(words) != 4 or not re.match(r"^\d+\.\d\d$", words[3])):
            fail(".ci/run noted no busy seconds of its cores for %s: %s" % (words[0], " ".join(words)))
    steps = [kind for kind in kinds if kind != "reference"]
    with open(os.path.join(root, ".ci", "budget")) as f:
        named = [line.split()[0] for line in f if line.strip() and not line.startswith("#")]
    if sorted(steps) != sorted(name for name in named if name not in ("reference", "total")):
        fail(".ci/run took the steps %s, the budget names %s" % (steps, named))
    expected = ["reference"]
    for step in steps:
        expected += [step, "reference"]
    if kinds != expected:
        fail(".ci/run's times file reads %s, expected a reference before the first step and after each" % kinds)
    # The log shows each timing as it is taken, and the table each step's.
    if len(re.findall(r"^reference \d+\.\d\d \d+\.\d\d$", run.stdout, re.M)) != len(steps) + 1:
        fail(".ci/run's log does not show each timing of the reference:\n" + run.stdout)
    for step in steps:
        if not re.search(r"^%s +\d+\.\d\d / \d+\.\d\d +\d+\.\d\d " % step, run.stdout, re.M):
            fail(".ci/run's budget table shows no calibration for %s:\n%s" % (step, run.stdout))
    # A step that fails ends the run with a failure, its time noted: the
    # suite's run, whose output goes through tee to its log.
    with open(os.path.join(root, "scripts", "run_tests"), "w") as f:
        f.write("#!/bin/sh\necho '50% tests passed, 1 tests failed out of 2'\nexit 8\n")
    run = subprocess.run([os.path.join(root, ".ci", "run")], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True, preexec_fn=lambda: os.sched_setaffinity(0, {core}))
    with open(os.path.join(root, "build", "ci_times.txt")) as f:
        ran = [line.split()[0] for line in f if line.strip() and not line.startswith("reference ")]
    if run.returncode == 0 or ran[-1:] != ["tests"]:
        fail(".ci/run with a failing suite ended with %d, its times file naming %s:\n%s"
             % (run.returncode, ran, run.stdout))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    judge(source, work)
    ci_run_times_each_step(source, work)
    print("passed")


if __name__ == "__main__":
    main()
