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
    # src/app, folder by folder (longest prefix first); RULES below orders
    # them. What every command shares and that sits in src/app itself (the
    # exit statuses, Secrets) is at the bottom; the rest of src/app itself
    # is the top.
    ("app/io/", "io"),
    ("app/stats/", "stats"),
    ("app/result/", "result"),
    ("app/compare/", "compare"),
    ("app/history/store/", "store"),
    ("app/history/page/", "page"),
    ("app/history/", "history"),
    ("app/runner/", "runner"),
    ("app/Secrets.", "shared"),
    ("app/ExitStatus.", "shared"),
    ("app/", "app"),
]
# Every layer of src/app, for the tests and tools that may use any of it.
APP = frozenset({"io", "shared", "stats", "result", "compare", "store", "page", "history",
                 "runner", "app"})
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

# What the files under each path may include (longest prefix wins; a prefix
# ending in "*" covers only the files directly in that folder, so a new
# folder needs a rule of its own). Headers next to a test or perf file,
# outside src/, are its own and always allowed.
RULES = [
    # The layers: each uses its own headers and the layer below.
    ("src/system/x11/", {"system", "x11", "X11"}),
    ("src/system/record/", {"system", "record"}),
    ("src/system/", {"system"}),
    ("src/kcl/", {"system", "kcl"}),
    ("src/ui/", {"kcl", "program"}),
    ("src/bench/", {"kcl", "program"}),
    # src/app, bottom to top: each folder uses its own headers and the
    # folders below it, and none of src/app sees the X11 backend but the
    # composition root. At the bottom, needing nothing of the program: the
    # programs' files and outside text (io), the passwords kept out of
    # what they show (Secrets) and the statistics (pure arithmetic).
    ("src/app/io/", {"io"}),
    ("src/app/Secrets.", {"shared"}),
    ("src/app/ExitStatus.", {"shared"}),
    ("src/app/stats/", {"stats"}),
    # The result model needs no display: the run's phases and the score's
    # arithmetic from the program, the statistics and io.
    ("src/app/result/", {"program", "io", "shared", "stats", "result"}),
    # compare and the history's store each build on the result model alone,
    # neither on the other.
    ("src/app/compare/", {"program", "io", "shared", "stats", "result", "compare"}),
    ("src/app/history/store/", {"program", "io", "shared", "stats", "result", "store"}),
    # The history page is made from plain values: no store, no compare.
    ("src/app/history/page/", {"program", "io", "shared", "stats", "result", "page"}),
    # The history's commands: the store, the page, and compare's statistics
    # and reports on stored series.
    ("src/app/history/", {"program", "io", "shared", "stats", "result", "compare", "store",
                          "page", "history"}),
    # The runner measures on the class library and the system interface and
    # appends each series to the history (pushed as `history push` does).
    ("src/app/runner/", {"system", "kcl", "program"} | (APP - {"app"})),
    # The top: both programs' entries, start-up and kolmira-bench's
    # dispatch to its commands, over all of src/app.
    ("src/app/*", {"system", "kcl", "program"} | APP),
    # The composition root is the one place that names the X11 backend.
    ("src/app/Startup.cpp", {"system", "kcl", "program", "x11"} | APP),
    # Unit tests run the program and the class library on the recording fake.
    ("tests/unit/", {"system", "record", "kcl", "program"} | APP),
    # X11 tests drive the backend and real servers; the error fixture is a
    # program of its own built on the class library and the backend.
    ("tests/x11/", {"system", "x11", "kcl", "program", "X11"} | APP),
    # The browser tests open the pages the program writes: the page's own
    # code, no display.
    ("tests/browser/", {"io", "stats", "page"}),
    # The history on a private PostgreSQL server: the program's store and
    # commands, and the unit tests' fixtures of results.
    ("tests/pg/", {"program"} | APP),
    # The floor is kolmira's workload in raw Xlib: the program's pure
    # arithmetic (sweep path, score) and the result model's report, no class
    # library.
    ("perf/floor/", {"program", "io", "stats", "result", "X11"}),
    # The per-layer benchmarks: the class library on the null system, and
    # Xlib's own cost.
    ("perf/layers/", {"system", "record", "kcl", "X11"}),
    # One run's calls on the recording fake, as the runner counts them.
    ("perf/xtrace/", {"system", "record", "kcl", "program"} | APP),
    # Start-up timing: bare Xlib and Xft against a private server.
    ("perf/startup/", {"X11"}),
    # compare at large run counts: its own code on generated files.
    ("perf/compare-scale/", {"io", "stats", "result", "compare"}),
    # Shared by the perf programs: a private Xvfb, and a command run and
    # timed from outside.
    ("perf/common/", {"X11"}),
    # The synthetic series of the store programs: the result model, and the
    # score's arithmetic for their runs.
    ("perf/synthetic/", {"program"} | APP),
    # The tour's cost per move: the X11 backend driven directly, as the X11
    # tests do, and Xlib to read the frame back.
    ("perf/moves/", {"system", "x11", "X11"}),
    # The step fit of the results history on synthetic series: pure
    # arithmetic, nothing below it.
    ("perf/steps/", {"stats"}),
    # The cost of the runner's CPU-time readings: its own code, the
    # backend's process lookup and Xlib, on a private server.
    ("perf/reads/", {"x11", "X11"} | APP),
    # The history page for synthetic histories: its size, and a sample.
    ("perf/page/", {"io", "stats", "page"}),
    # The history store at a million runs: built here, its commands timed.
    ("perf/history-scale/", {"program"} | APP),
    # Export and import of the export at 3,000 series: built here, the
    # commands timed.
    ("perf/round-trip/", {"program"} | APP),
    # history push timed on a private server: local stores built with the
    # program's own store, the pushes run as kolmira-bench.
    ("perf/push/", {"program"} | APP),
    # Appending a series to each store.
    ("perf/store-append/", {"program"} | APP),
    # The fleet's history at 10,000,000 runs, on a private PostgreSQL server
    # (filled through libpq) and in SQLite: built here, its commands timed.
    ("perf/fleet-scale/", {"program"} | APP),
    # The check's own test tree breaks the rules on purpose.
    ("tests/include-check/", None),
]

INCLUDE = re.compile(r'^\s*#\s*include(?:_next)?\s*([<"])([^>"]+)[>"]')
# An include whose header a macro names cannot be checked.
COMPUTED_INCLUDE = re.compile(r"^\s*#\s*include(?:_next)?\b\s*[A-Za-z_]")
SOURCE_ENDINGS = (".cpp", ".cc", ".h", ".hpp", ".def")


def covers(prefix, path):
    if prefix.endswith("*"):
        folder = prefix[:-1]
        return path.startswith(folder) and "/" not in path[len(folder):]
    return path.startswith(prefix)


def where(prefix):
    """A rule's prefix as its messages name it: a folder, or files by name."""
    if prefix.endswith("*"):
        return prefix[:-1]
    return prefix + "*" if prefix.endswith(".") else prefix


def rule_for(path):
    best = None
    for prefix, allowed in RULES:
        if covers(prefix, path) and (best is None or len(prefix) > len(best[0])):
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
                    f"{path}:{number}: error: {shown} belongs to {layer}; files in {where(prefix)}"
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
