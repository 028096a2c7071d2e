#!/usr/bin/env python3
"""Fails the build on an #include that crosses the layers.

Run by the build (target kolmira_include_check, part of `all`) as
    check-includes.py <source tree>
It reads every C++ file under src/, tests/ and perf/ and prints, for each
forbidden include, "<file>:<line>: error: ..." and exits 1.

Include roots already hide the headers of layers a target does not link
(see cmake/IncludeRoots.cmake), but not the X libraries' headers, which live
in /usr/include, nor a relative path ("../ui/Unit1.h"). This check covers
all three, and its table below is the one statement of who may include what.
"""
import os
import re
import sys

# The layer of an included header, by its path under src/ (longest prefix
# first). "X11" is the X libraries, below.
LAYERS = [
    ("system/x11/", "x11"),
    ("system/record/", "record"),
    ("system/", "system"),
    ("kcl/", "kcl"),
    ("ui/", "program"),
    ("bench/", "program"),
    ("app/", "app"),
]
# The X libraries' headers, in whichever include form and however the path
# is spelt: every header under one of these directories (Xlib, Xutil, Xft,
# Xpm, XTest, XRes and the other extensions under X11/; xcb; fontconfig;
# FreeType, which Xft draws with; xkbcommon), GLX, and FreeType's entry
# header. No header of ours is named like them.
X11_DIRECTORIES = {"X11", "xcb", "fontconfig", "freetype", "freetype2", "xkbcommon"}
X11_FILES = {"ft2build.h"}


def is_x11_header(name):
    parts = [part for part in name.replace("\\", "/").split("/") if part not in ("", ".")]
    if not parts:
        return False
    folders, file = parts[:-1], parts[-1]
    if any(folder in X11_DIRECTORIES for folder in folders) or file in X11_FILES:
        return True
    return bool(folders) and folders[-1] == "GL" and file.startswith("glx")

# What the files under each path may include (longest prefix wins). Headers
# next to a test or perf file, outside src/, are its own and always allowed.
RULES = [
    # The layers: each uses its own headers and the layer below.
    ("src/system/x11/", {"system", "x11", "X11"}),
    ("src/system/record/", {"system", "record"}),
    ("src/system/", {"system"}),
    ("src/kcl/", {"system", "kcl"}),
    ("src/ui/", {"kcl", "program"}),
    ("src/bench/", {"kcl", "program"}),
    ("src/app/", {"system", "kcl", "program", "app"}),
    # The result model needs no display: the run's phases and the score's
    # arithmetic from the program, and the rest of app (its files).
    ("src/app/result/", {"program", "app"}),
    # The composition root is the one place that names the X11 backend.
    ("src/app/Startup.cpp", {"system", "kcl", "program", "app", "x11"}),
    # Unit tests run the program and the class library on the recording fake.
    ("tests/unit/", {"system", "record", "kcl", "program", "app"}),
    # X11 tests drive the backend and real servers; the error fixture is a
    # program of its own built on the class library and the backend.
    ("tests/x11/", {"system", "x11", "kcl", "program", "app", "X11"}),
    # The browser tests open the pages the program writes: its own code, no
    # display.
    ("tests/browser/", {"app"}),
    # The history on a private PostgreSQL server: the program's store and
    # commands, and the unit tests' fixtures of results.
    ("tests/pg/", {"app", "program"}),
    # The floor is kolmira's workload in raw Xlib: the program's pure
    # arithmetic (sweep path, score) and the result model's report, no class
    # library.
    ("perf/floor/", {"program", "app", "X11"}),
    # The per-layer benchmarks: the class library on the null system, and
    # Xlib's own cost.
    ("perf/layers/", {"system", "record", "kcl", "X11"}),
    # One run's calls on the recording fake, as the runner counts them.
    ("perf/xtrace/", {"system", "record", "kcl", "program", "app"}),
    # Start-up timing: bare Xlib and Xft against a private server.
    ("perf/startup/", {"X11"}),
    # compare at large run counts: its own code on generated files.
    ("perf/compare-scale/", {"app"}),
    # Shared by the perf programs: a private Xvfb, and a command run and
    # timed from outside.
    ("perf/common/", {"X11"}),
    # The synthetic series of the store programs: the result model, and the
    # score's arithmetic for their runs.
    ("perf/synthetic/", {"app", "program"}),
    # The tour's cost per move: the X11 backend driven directly, as the X11
    # tests do, and Xlib to read the frame back.
    ("perf/moves/", {"system", "x11", "X11"}),
    # The step fit of the results history on synthetic series: pure
    # arithmetic, nothing below it.
    ("perf/steps/", {"app"}),
    # The cost of the runner's CPU-time readings: its own code, the
    # backend's process lookup and Xlib, on a private server.
    ("perf/reads/", {"app", "x11", "X11"}),
    # The history page for synthetic histories: its size, and a sample.
    ("perf/page/", {"app"}),
    # The history store at a million runs: built here, its commands timed.
    ("perf/history-scale/", {"app", "program"}),
    # history push timed on a private server: local stores built with the
    # program's own store, the pushes run as kolmira-bench.
    ("perf/push/", {"app", "program"}),
    # Appending a series to each store.
    ("perf/store-append/", {"app", "program"}),
    # The fleet's history at 10,000,000 runs, on a private PostgreSQL server
    # (filled through libpq) and in SQLite: built here, its commands timed.
    ("perf/fleet-scale/", {"app", "program"}),
    # The check's own test tree breaks the rules on purpose.
    ("tests/include-check/", None),
]

INCLUDE = re.compile(r'^\s*#\s*include(?:_next)?\s*([<"])([^>"]+)[>"]')
# An include whose header a macro names cannot be checked.
COMPUTED_INCLUDE = re.compile(r"^\s*#\s*include(?:_next)?\b\s*[A-Za-z_]")
SOURCE_ENDINGS = (".cpp", ".cc", ".h", ".hpp", ".def")


def rule_for(path):
    best = None
    for prefix, allowed in RULES:
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, allowed)
    return best


def layer_of(tree, path, quote, name):
    """The layer `name` belongs to, or None for a header of no layer."""
    if is_x11_header(name):
        return "X11"
    candidates = [os.path.join(tree, "src", name)]
    if quote == '"':
        # A quoted include is looked for next to the including file first.
        candidates.insert(0, os.path.join(tree, os.path.dirname(path), name))
    src = os.path.join(tree, "src") + os.sep
    for candidate in candidates:
        if os.path.isfile(candidate):
            real = os.path.normpath(candidate)
            if not real.startswith(src):
                return None  # the test's or tool's own header
            inside = real[len(src):].replace(os.sep, "/")
            for prefix, layer in LAYERS:
                if inside.startswith(prefix):
                    return layer
            return None
    return None


def check_file(tree, path):
    rule = rule_for(path)
    if rule is None:
        # A new directory needs a rule, or nothing would check it.
        return [f"{path}: error: no include rule covers this file; add its directory to RULES"
                " (cmake/check-includes.py)"]
    prefix, allowed = rule
    if allowed is None:
        return []
    faults = []
    with open(os.path.join(tree, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            if COMPUTED_INCLUDE.match(line):
                faults.append(f"{path}:{number}: error: a macro names this include's header,"
                              " which the check cannot follow; name the header"
                              " (rules: cmake/check-includes.py)")
                continue
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, name = match.groups()
            layer = layer_of(tree, path, quote, name)
            if layer is not None and layer not in allowed:
                shown = f'"{name}"' if quote == '"' else f"<{name}>"
                faults.append(
                    f"{path}:{number}: error: {shown} belongs to {layer}; files in {prefix}"
                    f" may include only {', '.join(sorted(allowed))}"
                    " (rules: cmake/check-includes.py)")
    return faults


def main():
    tree = os.path.abspath(sys.argv[1])
    faults = []
    for top in ("src", "tests", "perf"):
        for folder, dirs, files in os.walk(os.path.join(tree, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    path = os.path.relpath(os.path.join(folder, name), tree).replace(os.sep, "/")
                    faults += check_file(tree, path)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"include check: {len(faults)} forbidden include(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
