#!/usr/bin/env python3
"""The runs against the local server wait for the processes the program
started (run_with_server.run_client): the page opener runs beside the
program and may record its call after the program has ended, with its output
sent elsewhere. The run ends when the last of them has, not after a fixed
pause, and one still running past the limit is reported.

Usage: run_with_server_opener_test.py --work DIR
"""
import argparse
import os
import shlex
import shutil
import sys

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
    print("passed")


if __name__ == "__main__":
    main()
