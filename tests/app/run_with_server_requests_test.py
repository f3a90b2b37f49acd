#!/usr/bin/env python3
"""The runs against the local server check the requests of its log
(run_with_server.py --requests): each named line is there, after the one
before it, whole; a name ending in " ..." takes the line's start up to the
end of a word. A start matched anywhere passed an exchange that gave
nothing for one that gave a ring, and request 50 for request 5. A refusal
no script names fails a run, and so does a request logged "not served".
What must not come after a marker (--absent) is found only after it.

Usage: run_with_server_requests_test.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_with_server  # noqa: E402

LOG = [
    "c2 connected",
    "c2 <- 50 joins",
    "c2 <- 5/0 opens NPC 500002",
    "c2 <- 74/6 gives nothing and 0, takes what Bram offered",
    "c2 <- 74/6 gives 1 Copper Ring and 120, takes what Bram offered",
    "c2 -> 10/21",
    "c2 <- 5/129",
]

# The requests named, and the first the log lacks (None: it holds them all).
CASES = [
    (["c2 <- 5/0 opens NPC 500002", "c2 <- 5/129"], None),
    (["c2 <- 5/0 ...", "c2 <- 5/129 ..."], None),
    (["c2 <- 5 ..."], "c2 <- 5 ..."),
    (["c2 <- 5/0"], "c2 <- 5/0"),
    (["c2 <- 74/6 gives 1 Copper Ring and 120, takes what Bram offered"], None),
    (["c2 <- 74/6 gives nothing and 0, takes what Bram offered", "c2 <- 74/6 gives 1 Copper Ring ..."], None),
    (["c2 <- 74/6 gives 1 Copper Ring and 120, takes what Bram offered", "c2 <- 74/6 gives nothing ..."],
     "c2 <- 74/6 gives nothing ..."),
    (["c2 <- 74/6 gives"], "c2 <- 74/6 gives"),
    (["c2 -> 10 ..."], "c2 -> 10 ..."),
    (["c2 -> 10/21"], None),
    (["c2 <- 5/129", "c2 <- 5/0 ..."], "c2 <- 5/0 ..."),
]


# A refusal, or a request the server does not serve, fails a run unless the
# scripts name it ("# the server refuses: NAME [RULE]").
REFUSAL_LOG = [
    "c2 <- 84 refused [off-map]: the map has no tile 60000,60000",
    "c2 <- 69/0/0 not served",
    "c2 <- 20 talks to Idler, who has nothing to say",
    "c2 <- 14/0 +weather refused [x] in a chat line",
]
REFUSAL_CASES = [
    ([], ["c2 <- 84 refused [off-map]: the map has no tile 60000,60000", "c2 <- 69/0/0 not served"]),
    ([("84", "off-map")], ["c2 <- 69/0/0 not served"]),
    ([("84", "off-map"), ("69/0/0", "not-served")], []),
    ([("84", "walk-step"), ("69", "not-served")],
     ["c2 <- 84 refused [off-map]: the map has no tile 60000,60000", "c2 <- 69/0/0 not served"]),
]

# What must not come after a marker (--absent "M|R|..."): the lines after
# the first that matches M that match any R; None without M.
ABSENT_CASES = [
    ("c2 <- 5/0 ...", ["c2 <- 5/129"], ["c2 <- 5/129"]),
    ("c2 <- 5/0 ...", ["c2 <- 74/6 ..."], LOG[3:5]),
    ("c2 <- 5/129", ["c2 <- 5/0 ..."], []),
    ("c2 <- 50 joins", ["c2 <- 5 ..."], []),
    ("c2 <- 84 ...", ["c2 <- 5/129"], None),
]


def main():
    failed = False
    for expected, unexpected in REFUSAL_CASES:
        got = run_with_server.unexpected_refusals(REFUSAL_LOG, expected)
        if got != unexpected:
            print("FAILED: with %r expected the log's unexpected refusals are %r, not %r" %
                  (expected, got, unexpected))
            failed = True
    for wanted, missing in CASES:
        got = run_with_server.missing_request(LOG, wanted)
        if got != missing:
            print("FAILED: for %r the log lacks %r, not %r" % (wanted, got, missing))
            failed = True
    for marker, unwanted, found in ABSENT_CASES:
        got = run_with_server.requests_after(LOG, marker, unwanted)
        if got != found:
            print("FAILED: after %r the log's lines of %r are %r, not %r" % (marker, unwanted, got, found))
            failed = True
    if failed:
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
