#!/usr/bin/env python3
"""The report of scripts/play_coverage, from llvm-cov's JSON export of the
program's merged profile: per folder, the functions and lines the runs
reached, then the functions of the folders a player's path should feed that
no run reached, largest first.

A function is counted once however many times a template or an inline
function of a header was instantiated: it is reached when any instantiation
ran. Its size is the span of lines of its own code. Files outside the source
tree (the system's headers) and the build's own (the batches of the unity
build) are left out."""
import argparse
import json
import os
import shutil
import subprocess
import sys

# The folders whose unreached functions are listed: what a player reaches
# through the windows, the scenes, the event scripts, the field and the
# server's messages.
LISTED = ("windows/", "scenes/", "script/", "world/", "effects/", "net/handlers/")
# Folders shown one level deeper in the table.
SPLIT = ("windows", "net")


def source_path(filename, root):
    """The path of a file relative to the source tree, or None for a file
    outside it or in a build folder. A file the compiler cache compiled in
    another checkout of the same code carries that checkout's path: the
    longest tail of it that names a file here is taken."""
    path = os.path.normpath(filename)
    rel = os.path.relpath(path, root)
    if rel.startswith(".."):
        parts = path.split(os.sep)
        rel = None
        for i in range(1, len(parts)):
            tail = os.path.join(*parts[i:])
            if os.path.isfile(os.path.join(root, tail)):
                rel = tail
                break
        if rel is None:
            return None
    if rel.split(os.sep)[0].startswith("build"):
        return None
    return rel.replace(os.sep, "/")


def folder_of(rel):
    parts = rel.split("/")
    if len(parts) == 1:
        return "."
    if parts[0] in SPLIT and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return parts[0]


def demangler():
    for name in ("llvm-cxxfilt-14", "llvm-cxxfilt", "c++filt"):
        if shutil.which(name):
            return name
    return None


def demangle(names):
    """Readable names, in order. A static function's name carries its file
    ("file.cpp:_ZL3foov"): the file is shown apart, so it goes."""
    plain = [n.rsplit(":", 1)[1] if ":" in n and not n.startswith("_Z") else n for n in names]
    tool = demangler()
    if not tool or not plain:
        return plain
    out = subprocess.run([tool], input="\n".join(plain) + "\n", capture_output=True, text=True, check=True)
    lines = out.stdout.split("\n")
    return lines[: len(plain)] if len(lines) >= len(plain) else plain


def functions(export, root):
    """{(file, first line): [name, lines, reached]} of the program's own code."""
    found = {}
    for data in export["data"]:
        for fn in data["functions"]:
            regions = [r for r in fn["regions"] if r[5] == 0]
            if not regions or not fn.get("filenames"):
                continue
            rel = source_path(fn["filenames"][0], root)
            if rel is None:
                continue
            first = min(r[0] for r in regions)
            size = max(r[2] for r in regions) - first + 1
            key = (rel, first)
            entry = found.setdefault(key, [fn["name"], size, False])
            entry[1] = max(entry[1], size)
            entry[2] = entry[2] or fn["count"] > 0
    return found


def folder_table(export, root):
    """{folder: [functions, reached, lines, reached]} from the files' summaries."""
    table = {}
    for data in export["data"]:
        for f in data["files"]:
            rel = source_path(f["filename"], root)
            if rel is None:
                continue
            s = f["summary"]
            row = table.setdefault(folder_of(rel), [0, 0, 0, 0])
            row[0] += s["functions"]["count"]
            row[1] += s["functions"]["covered"]
            row[2] += s["lines"]["count"]
            row[3] += s["lines"]["covered"]
    return table


def percent(part, whole):
    return "%5.1f %%" % (100.0 * part / whole) if whole else "    - "


def print_table(title, table, out):
    print(title, file=out)
    print("%-22s %17s %8s %19s %8s" % ("folder", "functions reached", "", "lines reached", ""), file=out)
    total = [0, 0, 0, 0]
    for folder in sorted(table):
        row = table[folder]
        total = [a + b for a, b in zip(total, row)]
        print("%-22s %17s %8s %19s %8s" % (folder + ("/" if folder != "." else ""), "%d / %d" % (row[1], row[0]),
                                           percent(row[1], row[0]), "%d / %d" % (row[3], row[2]),
                                           percent(row[3], row[2])), file=out)
    print("%-22s %17s %8s %19s %8s" % ("all", "%d / %d" % (total[1], total[0]), percent(total[1], total[0]),
                                       "%d / %d" % (total[3], total[2]), percent(total[3], total[2])), file=out)


def report(client, root, runs, server=None, server_runs=0, all_unreached=False, out=sys.stdout):
    print_table("The program (app/quillmarrow), %d processes of the runs:" % runs, folder_table(client, root), out)
    if server is not None:
        table = {k: v for k, v in folder_table(server, root).items() if k == "tools"}
        print("", file=out)
        print_table("Counted apart, the local server (tools/qmserver, its own folder), %d processes:" % server_runs,
                    table, out)
    found = functions(client, root)
    unreached = [(size, rel, line, name) for (rel, line), (name, size, reached) in found.items()
                 if not reached and (all_unreached or rel.startswith(LISTED))]
    unreached.sort(key=lambda u: (-u[0], u[1], u[2]))
    names = demangle([u[3] for u in unreached])
    where = "the program" if all_unreached else ", ".join(LISTED)
    # By file first: a window's or a handler's file is where its class is
    # judged (reached by a run, a chain to mend, or unreachable by design).
    by_file = {}
    for size, rel, _, _ in unreached:
        row = by_file.setdefault(rel, [0, 0])
        row[0] += 1
        row[1] += size
    print("", file=out)
    print("Files of %s with functions no run reached, most lines first:" % where, file=out)
    print("%5s %9s  %s" % ("lines", "functions", "file"), file=out)
    for rel, (count, size) in sorted(by_file.items(), key=lambda f: (-f[1][1], f[0])):
        print("%5d %9d  %s" % (size, count, rel), file=out)
    print("", file=out)
    print("Functions of %s no run reached (%d), largest first:" % (where, len(unreached)), file=out)
    print("%5s  %s" % ("lines", "where  function"), file=out)
    for (size, rel, line, _), name in zip(unreached, names):
        print("%5d  %s:%d  %s" % (size, rel, line, name), file=out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", required=True, help="the source tree")
    parser.add_argument("--client", required=True, help="llvm-cov export of the program")
    parser.add_argument("--client-runs", type=int, default=0)
    parser.add_argument("--server", help="llvm-cov export (-summary-only) of the local server")
    parser.add_argument("--server-runs", type=int, default=0)
    parser.add_argument("--all-unreached", action="store_true")
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    with open(args.client) as f:
        client = json.load(f)
    server = None
    if args.server:
        with open(args.server) as f:
            server = json.load(f)
    report(client, root, args.client_runs, server, args.server_runs, args.all_unreached)


if __name__ == "__main__":
    main()
