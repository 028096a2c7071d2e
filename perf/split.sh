#!/usr/bin/env bash
# Where a run's time goes, per desktop: R rounds, each starting every
# desktop afresh on a private Xvfb (kolmira-desktop, as the tests start
# them) and running one series of kolmira-bench --json on it, then per
# desktop and phase the median over all runs of the wall time and of the
# client's, the X server's and the manager's CPU time, and the server's CPU
# time as a share of the wall time.
#
# With --against PROGRAM (another build's kolmira-bench, say one that sets a
# window property the build's does not), each round runs a series of both
# on the same server and manager, alternated (the build's first in odd
# rounds, PROGRAM's first in even ones), and a last table sets the drawing
# phases of the two side by side.
#
# Usage: perf/split.sh [--rounds R] [--runs N] [--against PROGRAM] [--save DIR]
#                      [--build DIR] [--no-build] [DESKTOP...]
#   --rounds R  rounds (default 5); --runs N: runs per series (default 10)
#   --against PROGRAM  a second kolmira-bench, alternated with the build's
#   --save DIR  keep every series' JSON there (DESKTOP-SIDE-ROUND.json)
#   --build DIR the build tree (default build/perf-desktops, configured
#               Release with the tests, which hold the desktops)
#   --no-build  use the programs already built there
#   DESKTOP...  names of the tests' table (kolmira-desktop): NoWindowManager
#               Openbox Metacity Twm Weston KWin Mutter ... (default:
#               NoWindowManager Openbox Metacity)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build="$repo_dir/build/perf-desktops"
rounds=5
runs=10
save=""
against=""
desktops=()
while (($#)); do
  case "$1" in
    --rounds) rounds="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --against) against="$(realpath -m "$2")"; shift ;;
    --save) save="$(realpath -m "$2")"; shift ;;
    --build) build="$(realpath -m "$2")"; shift ;;
    --no-build) skip_build=1 ;;
    -h | --help) perf_usage; exit 0 ;;
    -*) echo "split: unknown option $1 (try --help)" >&2; exit 2 ;;
    *) desktops+=("$1") ;;
  esac
  shift
done
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "split: --rounds needs a positive number" >&2; exit 2; }
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "split: --runs needs a positive number" >&2; exit 2; }
((${#desktops[@]})) || desktops=(NoWindowManager Openbox Metacity)

perf_need python3 python3
perf_need Xvfb xvfb
perf_tests=ON perf_build kolmira-bench kolmira-desktop kolmira-test-wm
bench="$build/src/kolmira-bench"
desktop_tool="$build/tests/kolmira-desktop"
[[ -x "$bench" ]] || perf_fail "no program $bench"
[[ -z "$against" || -x "$against" ]] || perf_fail "no program $against"
out="${save:-$perf_work/series}"
mkdir -p "$out"

# One round on the desktop the tool started: each side's series, in the
# order given, into DESKTOP-SIDE-ROUND.json. Exit 4 (not valid) still gives
# the runs' times.
cat >"$perf_work/round.sh" <<'EOF'
out="$1" name="$2" round="$3" runs="$4"
shift 4
while (($#)); do
  side="$1" program="$2"
  shift 2
  "$program" --runs "$runs" --warmup 1 --json --pictures "$out" \
    >"$out/$name-$side-$round.json" \
    2>>"$out/$name-$side.err" || [[ $? == 4 ]] || exit 1
done
EOF

for ((round = 1; round <= rounds; ++round)); do
  sides=(build "$bench")
  if [[ -n "$against" ]]; then
    if ((round % 2)); then
      sides+=(against "$against")
    else
      sides=(against "$against" "${sides[@]}")
    fi
  fi
  for name in "${desktops[@]}"; do
    echo "split: round $round, $name" >&2
    "$desktop_tool" "$name" -- bash "$perf_work/round.sh" "$out" "$name" "$round" "$runs" \
      "${sides[@]}" >>"$perf_work/desktop.log" 2>&1 ||
      perf_fail "$name did not start or a series failed (see $out/$name-*.err)"
  done
done

sides="build"
[[ -z "$against" ]] || sides="build against"
python3 - "$out" "$sides" "${desktops[@]}" <<'PY'
import glob, json, statistics, sys

out, sides, desktops = sys.argv[1], sys.argv[2].split(), sys.argv[3:]
phases = ["preparation", "ellipses", "rectangles", "lines", "tour"]
draw = ["ellipses", "rectangles", "lines"]
parts = [("client", "client"), ("x_server", "X server"), ("window_manager", "manager"),
         ("left", "left")]

def ms(values):
    known = [v for v in values if v is not None]
    if len(known) < len(values) or not known:
        return "?"
    return f"{statistics.median(known) / 1000:.3f}"

def walls_and_splits(runs, phase):
    if phase == "run":
        return [r["elapsed_us"] for r in runs], [r["cpu_us"] for r in runs]
    if phase == "drawing":  # ellipses, rectangles and lines together
        walls = [sum(r["phases_us"][p] for p in draw) for r in runs]
        splits = []
        for r in runs:
            s = {}
            for key, _ in parts:
                v = [r["phases_cpu_us"][p][key] for p in draw]
                s[key] = None if None in v else sum(v)
            splits.append(s)
        return walls, splits
    return [r["phases_us"][phase] for r in runs], [r["phases_cpu_us"][phase] for r in runs]

def share(splits, walls, key):
    values = [s[key] / w * 100 for s, w in zip(splits, walls) if s[key] is not None and w > 0]
    return f"{statistics.median(values):9.1f}%" if values else f"{'?':>10}"

drawing = {}
for desktop in desktops:
    for side in sides:
        runs = []
        for name in sorted(glob.glob(f"{out}/{desktop}-{side}-*.json")):
            runs += json.load(open(name))["runs"]
        label = desktop if len(sides) == 1 else f"{desktop}, {side}"
        print(f"\n{label}: {len(runs)} runs; median ms, server's share of the wall time")
        print(f"  {'phase':12}{'wall':>9}" + "".join(f"{l:>10}" for _, l in parts) +
              f"{'server %':>10}")
        for phase in phases + ["run", "drawing"]:
            walls, splits = walls_and_splits(runs, phase)
            print(f"  {phase:12}{statistics.median(walls) / 1000:9.3f}" +
                  "".join(f"{ms([s[key] for s in splits]):>10}" for key, _ in parts) +
                  share(splits, walls, "x_server"))
        drawing[desktop, side] = walls_and_splits(runs, "drawing")

if len(sides) > 1:
    print("\nthe drawing phases, median ms (and share of the wall time), build against the other")
    print(f"  {'desktop':16}{'side':>8}{'wall':>9}{'X server':>20}{'manager':>20}")
    for desktop in desktops:
        for side in sides:
            walls, splits = drawing[desktop, side]
            print(f"  {desktop:16}{side:>8}{statistics.median(walls) / 1000:9.3f}" +
                  "".join(f"{ms([s[k] for s in splits]):>10}{share(splits, walls, k)}"
                          for k in ("x_server", "window_manager")))
PY
