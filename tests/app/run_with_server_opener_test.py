#!/usr/bin/env python3
"""The runs against the local server wait for the processes the program
started (run_with_server.run_client): the page opener runs beside the
program and may record its call after the program has ended, with its output
sent elsewhere. The run ends when the last of them has, not after a fixed
pause, and one still running past the limit is reported. And the server is
stopped only once its log shows every client hang up
(run_with_server.wait_for_hang_ups), so that it has read what they sent last.
A run whose server log cannot be read fails, as does one whose log shows a
refusal no script expects (run_with_server.server_log_problems).

Usage: run_with_server_opener_test.py --work DIR
"""
import argparse
import os
import shlex
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_with_server  # noqa: E402

# A stand-in for the program: it starts the opener as the program does (every
# descriptor not closed on exec passes on), its output sent to nothing, and
# ends at once.
PROGRAM = """\
import subprocess, sys
subprocess.Popen(["sh", "-c", sys.argv[1]], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                 stdin=subprocess.DEVNULL, close_fds=False, start_new_session=True)
"""

# name, the opener's command, the limit in seconds, whether the run sees every
# process end, whether the call is recorded by then
CASES = [
    ("no opener started", "", 30, True, False),
    ("an opener that records its call after the program ended", "sleep 1.5; printf 'page\\n' >> {log}", 30, True,
     True),
    ("an opener still running past the limit", "sleep 6; printf 'page\\n' >> {log}", 1, False, False),
]


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


# name, the server log's lines at once, the lines written a second later, the
# limit in seconds, whether the wait lasts until the later lines
HANG_UP_CASES = [
    ("the last request and the hang-up come late", ["c1 connected to 127.0.0.1", "c1 <- 6"],
     ["c1 <- 19 3004812 on 500006", "c1 hung up"], 30, True),
    ("every client has hung up already", ["c1 connected to 127.0.0.1", "c1 hung up"], [], 30, False),
    ("a client that never hangs up is waited for no longer than the limit",
     ["c1 connected to 127.0.0.1", "c2 connected to 127.0.0.1", "c1 hung up"], [], 2, True),
]


def check_hang_up_waits(work):
    for number, (name, first, later, limit, waits) in enumerate(HANG_UP_CASES):
        log = os.path.join(work, "server%d.log" % number)
        with open(log, "w") as f:
            f.write("".join(line + "\n" for line in first))
        writer = "sleep 1; printf '%%s\\n' %s >> %s; sleep 30" % (
            " ".join(shlex.quote(line) for line in later) or "''", shlex.quote(log))
        # In a session of its own, so that its sleep goes with it: a sleep
        # left behind holds the test's output open, and the test's run waits
        # for it to end.
        server = subprocess.Popen(["sh", "-c", writer], start_new_session=True)
        try:
            started = time.monotonic()
            run_with_server.wait_for_hang_ups(server, log, limit)
            seconds = time.monotonic() - started
        finally:
            os.killpg(server.pid, signal.SIGKILL)
            server.wait()
        if waits != (seconds >= 0.9) or seconds > limit + 1:
            fail("%s: the wait took %.1f s with a limit of %d s" % (name, seconds, limit))


# name, the server log's lines (None: no log at all), the refusals expected,
# the problems' beginnings
LOG_CASES = [
    ("no server log", None, set(), ["the server log "]),
    ("a clean log", ["c1 <- 7 picks up object 600000, Herb into slot 1"], set(), []),
    ("an expected refusal", ["c1 <- 8 refused [dead]: Ann is dead"], {("8", "dead")}, []),
    ("an unexpected refusal", ["c1 <- 8 refused [dead]: Ann is dead"], {("8", "in-trade")},
     ["the server refused what"]),
]


def check_server_log_problems(work):
    for number, (name, lines, expected, wanted) in enumerate(LOG_CASES):
        log = os.path.join(work, "refusals%d.log" % number)
        if lines is not None:
            with open(log, "w") as f:
                f.write("".join(line + "\n" for line in lines))
        problems = run_with_server.server_log_problems(log, expected, False, "")
        if [p[:len(w)] for p, w in zip(problems, wanted)] != wanted or len(problems) != len(wanted):
            fail("%s: problems %r, expected ones starting %r" % (name, problems, wanted))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    program = os.path.join(work, "program.py")
    with open(program, "w") as f:
        f.write(PROGRAM)
    for number, (name, opener, limit, ends, recorded) in enumerate(CASES):
        log = os.path.join(work, "opened%d.txt" % number)
        run_with_server.OPENERS_SECONDS = limit
        command = [sys.executable, program, opener.format(log=shlex.quote(log)) if opener else "true"]
        status, out, err, ended = run_with_server.run_client(command, work, dict(os.environ), 60)
        if status != 0:
            fail("%s: the stand-in program ended with %s: %s" % (name, status, err))
        if ended != ends:
            fail("%s: the run saw every process end: %s, expected %s" % (name, ended, ends))
        if os.path.exists(log) != recorded:
            fail("%s: the opener's call recorded when the run ended: %s, expected %s"
                 % (name, os.path.exists(log), recorded))
    check_hang_up_waits(work)
    check_server_log_problems(work)
    print("passed")


if __name__ == "__main__":
    main()
