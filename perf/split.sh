#!/usr/bin/env bash
# Where a run's time goes on one private Xvfb, with no window manager and
# under openbox and metacity: R rounds, each running kolmira-bench --json
# once per desktop (in that order), then per desktop and phase the median
# over all runs of the wall time and of the client's, the X server's and the
# manager's CPU time, and the server's CPU time as a share of the wall time.
#
# Usage: perf/split.sh [--rounds R] [--runs N] [--build DIR] [--no-build]
#   --rounds R  rounds (default 5); --runs N: runs per series (default 10)
#   --save DIR  keep every series' JSON there (DESKTOP-ROUND.json)
#   --build DIR the build tree (default build/perf, configured Release)
#   --no-build  use the programs already built there
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build="$repo_dir/build/perf"
rounds=5
runs=10
save=""
while (($#)); do
  case "$1" in
    --rounds) rounds="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --save) save="$(realpath -m "$2")"; shift ;;
    --build) build="$(realpath -m "$2")"; shift ;;
    --no-build) skip_build=1 ;;
    -h | --help) perf_usage; exit 0 ;;
    *) echo "split: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done

perf_need python3 python3
perf_need Xvfb xvfb
perf_need openbox openbox
perf_need metacity metacity
perf_need xprop x11-utils
perf_build kolmira-bench
perf_start_server
out="${save:-$perf_work/series}"
mkdir -p "$out"

# A manager is up once it has named itself on the root (EWMH).
manager_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
manager_gone() { ! manager_up; }

for ((round = 1; round <= rounds; ++round)); do
  for desktop in none openbox metacity; do
    manager=""
    case "$desktop" in
      openbox) openbox --sm-disable >"$perf_work/openbox.log" 2>&1 & manager=$! ;;
      metacity) metacity --sm-disable >"$perf_work/metacity.log" 2>&1 & manager=$! ;;
    esac
    if [[ -n "$manager" ]]; then
      perf_wait_for 10 manager_up || perf_fail "$desktop did not start"
    fi
    "$build/src/kolmira-bench" --runs "$runs" --warmup 1 --json \
      >"$out/$desktop-$round.json" 2>>"$perf_work/bench.log" ||
      [[ $? == 4 ]] || perf_fail "kolmira-bench failed under $desktop"
    if [[ -n "$manager" ]]; then
      kill "$manager"
      wait "$manager" 2>/dev/null || true
      xprop -root -remove _NET_SUPPORTING_WM_CHECK
      perf_wait_for 10 manager_gone || perf_fail "$desktop did not stop"
    fi
  done
done

python3 - "$out" <<'PY'
import glob, json, statistics, sys

phases = ["preparation", "ellipses", "rectangles", "lines", "tour"]
parts = [("client", "client"), ("x_server", "X server"), ("window_manager", "manager"),
         ("left", "left")]

def ms(values):
    known = [v for v in values if v is not None]
    if len(known) < len(values) or not known:
        return "?"
    return f"{statistics.median(known) / 1000:.3f}"

for desktop in ["none", "openbox", "metacity"]:
    runs = []
    for name in sorted(glob.glob(f"{sys.argv[1]}/{desktop}-*.json")):
        runs += json.load(open(name))["runs"]
    print(f"\n{desktop}: {len(runs)} runs; median ms, server's share of the wall time")
    print(f"  {'phase':12}{'wall':>9}" + "".join(f"{label:>10}" for _, label in parts) +
          f"{'server %':>10}")
    for phase in phases + ["run", "drawing"]:
        if phase == "run":
            walls = [r["elapsed_us"] for r in runs]
            splits = [r["cpu_us"] for r in runs]
        elif phase == "drawing":  # ellipses, rectangles and lines together
            draw = ["ellipses", "rectangles", "lines"]
            walls = [sum(r["phases_us"][p] for p in draw) for r in runs]
            splits = []
            for r in runs:
                s = {}
                for key, _ in parts:
                    v = [r["phases_cpu_us"][p][key] for p in draw]
                    s[key] = None if None in v else sum(v)
                splits.append(s)
        else:
            walls = [r["phases_us"][phase] for r in runs]
            splits = [r["phases_cpu_us"][phase] for r in runs]
        share = [s["x_server"] / w * 100 for s, w in zip(splits, walls)
                 if s["x_server"] is not None and w > 0]
        print(f"  {phase:12}{statistics.median(walls) / 1000:9.3f}" +
              "".join(f"{ms([s[key] for s in splits]):>10}" for key, _ in parts) +
              (f"{statistics.median(share):9.1f}%" if share else f"{'?':>10}"))
PY
