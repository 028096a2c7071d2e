#!/usr/bin/env python3
"""Counts the X requests of one benchmark run in xtrace logs and holds them
against the recording fake's count of the system calls of one run.

A run is delimited in the client's request stream by the button's hiding
(the run's first request, UnmapWindow) and its showing again (MapWindow,
after the end tick); the run counted is the last one, the measured run
(kolmira-bench verifies the drawing in an untimed run of its own first); the timed interval runs from the start tick's round
trip (GetInputFocus, which XSync sends) to the end tick's, the last one
before the button's ConfigureWindow. Shapes are counted from each request's
length: an arc is 12 bytes, a rectangle or a segment 8, after a 12-byte
header.

With more than one log, the first is the reference: every other program's
drawing requests and GC changes over the run, and its whole request stream
in the timed interval, must be the reference's, request for request (with
resource ids renumbered).

Usage: xtrace_counts.py EXPECTED.json WM(0|1) NAME=LOG [NAME=LOG ...]
Prints a table; exits 1 if any count disagrees with the fake's or a stream
with the reference's.
"""

import json
import re
import sys

REQUEST = re.compile(
    r"^(\d+):<:([0-9a-f]+):\s*(\d+): (?:[A-Za-z0-9-]+-)?Request\(\d+(?:,\d+)?\): (\w+)(.*)$")
WINDOW_ARG = re.compile(r"window=(0x[0-9a-f]+)")
SHAPE_BYTES = {"PolyFillArc": 12, "PolyArc": 12, "PolyFillRectangle": 8, "PolyRectangle": 8,
               "PolySegment": 8}
DRAWING = set(SHAPE_BYTES) | {"ChangeGC"}


def requests(path):
    with open(path, encoding="utf-8", errors="replace") as log:
        for line in log:
            match = REQUEST.match(line)
            if match:
                conn, _, length, name, rest = match.groups()
                yield conn, int(length), name, rest.strip()


def one_run(path):
    """The requests of the run, and the index range of its timed interval."""
    stream = list(requests(path))
    hides = [i for i, r in enumerate(stream) if r[2] == "UnmapWindow"]
    if not hides:
        raise SystemExit(f"{path}: no UnmapWindow: the run was not found")
    start = hides[-1]
    for i in reversed(hides):
        hidden = WINDOW_ARG.search(stream[i][3]).group(1)
        if any(r[2] == "MapWindow" and hidden in r[3] for r in stream[i:]):
            start = i
            break
    conn = stream[start][0]
    button = WINDOW_ARG.search(stream[start][3]).group(1)
    run = [r for r in stream[start:] if r[0] == conn]
    end = next((i for i, r in enumerate(run) if r[2] == "MapWindow" and button in r[3]), None)
    if end is None:
        raise SystemExit(f"{path}: the button was not shown again: the run did not finish")
    run = run[:end + 1]
    show = next(i for i, r in enumerate(run) if r[2] == "ConfigureWindow" and button in r[3])
    syncs = [i for i, r in enumerate(run) if r[2] == "GetInputFocus"]
    timed = (syncs[0], max(i for i in syncs if i < show))
    return run, button, timed


def count(path):
    run, button, (first, last) = one_run(path)
    c = {"requests in the run": len(run), "requests in the timed interval": last - first + 1}
    shapes = {name: 0 for name in SHAPE_BYTES}
    for _, length, name, rest in run:
        if name in SHAPE_BYTES:
            shapes[name] += (length - 12) // SHAPE_BYTES[name]
        if name == "ConfigureWindow":
            key = "ConfigureWindow (button)" if button in rest else "ConfigureWindow (window)"
        else:
            key = name
        c[key] = c.get(key, 0) + 1
    for name, n in shapes.items():
        c[f"{name} shapes"] = n
    return c, drawing_stream(run)


def renumbered(requests):
    """The requests as text with resource ids renumbered by first appearance,
    so two programs' streams compare although their ids differ."""
    ids = {}

    def rename(match):
        return match.group(1) + "=" + ids.setdefault(match.group(2), f"#{len(ids) + 1}")

    return [name + " " + re.sub(r"\b(cid|drawable|gc|window)=(0x[0-9a-f]+)", rename, rest)
            for _, _, name, rest in requests]


def drawing_stream(run):
    """The run's drawing requests and GC changes, renumbered."""
    return renumbered([r for r in run if r[2] in DRAWING])


def timed_stream(path):
    """Every request of the timed interval, renumbered."""
    run, _, (first, last) = one_run(path)
    return renumbered(run[first:last + 1])


def first_difference(a, b):
    """Index and both lines of the first request where two streams differ."""
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i, x, y
    i = min(len(a), len(b))
    return i, a[i] if i < len(a) else "(end)", b[i] if i < len(b) else "(end)"


def main():
    expected = json.load(open(sys.argv[1], encoding="utf-8"))
    managed = sys.argv[2] == "1"
    traces = [arg.split("=", 1) for arg in sys.argv[3:]]
    counts = {name: count(path) for name, path in traces}

    e = expected
    # Each tick and each of the meter's phase boundaries is one XSync; without
    # a window manager every window move is one more.
    syncs = e["GetTickCount"] + (0 if managed else e["SetWindowPos"])
    rows = [
        ("ellipses: fill arcs", e["Ellipse"], "PolyFillArc shapes"),
        ("ellipses: outline arcs", e["Ellipse"], "PolyArc shapes"),
        ("rectangles: fills", e["Rectangle"], "PolyFillRectangle shapes"),
        ("rectangles: outlines", e["Rectangle"], "PolyRectangle shapes"),
        ("lines: segments", e["LineTo"], "PolySegment shapes"),
        ("window moves: ConfigureWindow", e["SetWindowPos"], "ConfigureWindow (window)"),
        ("button hidden: UnmapWindow", e["MoveChildWindow_hide"], "UnmapWindow"),
        ("button resized: ConfigureWindow", e["MoveChildWindow_show"], "ConfigureWindow (button)"),
        ("button shown: MapWindow", e["MoveChildWindow_show"], "MapWindow"),
        ("round trips: GetInputFocus", syncs, "GetInputFocus"),
    ]
    names = [name for name, _ in traces]
    width = 34
    print(f"{'what':<{width}}{'fake':>8}" + "".join(f"{n:>16}" for n in names))
    failed = False
    for label, want, key in rows:
        cells = []
        for n in names:
            got = counts[n][0].get(key, 0)
            ok = got == want
            failed = failed or not ok
            cells.append(f"{got:>14}{'  ' if ok else ' !'}")
        print(f"{label:<{width}}{want:>8}" + "".join(cells))
    print()
    print("other requests of the run (no fake counterpart):")
    shown = {key for _, _, key in rows} | {"requests in the run", "requests in the timed interval"}
    keys = sorted({k for n in names for k in counts[n][0]
                   if k not in shown and not k.endswith(" shapes")})
    for key in ["requests in the run", "requests in the timed interval"] + keys:
        print(f"  {key:<{width - 2}}{'':>8}" + "".join(f"{counts[n][0].get(key, 0):>16}"
                                                   for n in names))
    if len(names) > 1:
        base = counts[names[0]][1]
        base_timed = timed_stream(dict(traces)[names[0]])
        for n in names[1:]:
            same = counts[n][1] == base
            print(f"\ndrawing requests and GC changes of {n} "
                  f"{'are identical to' if same else 'DIFFER from'} {names[0]}'s "
                  f"({len(counts[n][1])} vs {len(base)})")
            timed = timed_stream(dict(traces)[n])
            same_timed = timed == base_timed
            print(f"requests of the timed interval of {n} "
                  f"{'are identical to' if same_timed else 'DIFFER from'} {names[0]}'s "
                  f"({len(timed)} vs {len(base_timed)})")
            if not same_timed:
                i, mine, theirs = first_difference(timed, base_timed)
                print(f"  first difference at request {i + 1} of the interval:\n"
                      f"    {n}: {mine}\n    {names[0]}: {theirs}")
            failed = failed or not same or not same_timed
    if e.get("violations", 0):
        print(f"the recording fake reported {e['violations']} violations")
        failed = True
    print("\nresult:", "FAILED: counts or streams disagree" if failed else "all counts agree with the fake, the streams with each other")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
