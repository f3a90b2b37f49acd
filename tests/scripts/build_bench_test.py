#!/usr/bin/env python3
"""The benchmarks' smoke (scripts/build_bench --smoke, .ci/run's benchmarks
step) fails when a benchmark fails: when it ends with an error status, and
when it reports an error in its table and still ends with status 0, as a
benchmark that calls state.SkipWithError does (no demo data, the field never
reached, frames lost). The benchmarks find the demo data made once for them
(QM_BENCH_DEMO_DATA). Run on a copy whose build is a stand-in and whose
benchmarks are small scripts printing what a benchmark prints.

Usage: build_bench_test.py --source ROOT --work DIR
"""
import argparse
import os
import shutil
import subprocess
import sys

FINE = "BM_Frames       1.00 ms        1.00 ms            1"
ERROR = "BM_Frames     ERROR OCCURRED: 'the field was not reached'"

# name, what the effects frame's field prints and its status, what the other
# benchmark prints and its status, whether the step passes
CASES = [
    ("every benchmark runs", (FINE, 0), (FINE, 0), True),
    ("a benchmark that ends with an error status", (FINE, 0), (FINE, 1), False),
    ("a benchmark that reports an error and ends with status 0", (FINE, 0), (ERROR, 0), False),
    ("the effects frame's field reports an error and ends with status 0",
     ("BM_EffectsFrame/50     ERROR OCCURRED: 'no demo data'", 0), (FINE, 0), False),
]


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def write_script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    root = os.path.abspath(args.work)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, "scripts"))
    os.makedirs(os.path.join(root, "bench"))
    bench = os.path.join(root, "build", "test", "bench")
    os.makedirs(bench)
    shutil.copy2(os.path.join(source, "scripts", "build_bench"), os.path.join(root, "scripts"))
    write_script(os.path.join(root, "scripts", "suite_build"), "#!/bin/sh\nexit 0\n")
    # The demo data is made once, for every benchmark, where QM_BENCH_DEMO_DATA says.
    write_script(os.path.join(root, "scripts", "make_demo_data"),
                 "#!/bin/sh\nmkdir -p \"$1\" && echo world >\"$1/world.txt\"\n")
    for name in ("effects_frame", "net_frames"):
        open(os.path.join(root, "bench", name + ".cpp"), "w").close()
    for name, (effects, effects_status), (other, other_status), passes in CASES:
        write_script(os.path.join(bench, "bench_effects_frame"),
                     "#!/bin/sh\nprintf '%%s\\n' \"%s\"\nexit %d\n" % (effects, effects_status))
        write_script(os.path.join(bench, "bench_net_frames"),
                     "#!/bin/sh\n[ -f \"$QM_BENCH_DEMO_DATA/world.txt\" ] || { echo \"%s\"; exit 0; }\n"
                     "printf '%%s\\n' \"%s\"\nexit %d\n" % (ERROR, other, other_status))
        run = subprocess.run([os.path.join(root, "scripts", "build_bench"), "--smoke"], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        if (run.returncode == 0) != passes:
            fail("%s: build_bench --smoke ended with %d:\n%s" % (name, run.returncode, run.stdout))
    print("passed")


if __name__ == "__main__":
    main()
