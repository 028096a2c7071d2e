#!/usr/bin/env bash
# Compares kolmira-bench with kolmira-floor on one private Xvfb: R rounds,
# each running both programs (in turn first) with the same --runs and
# --warmup, then a table per phase and in total: the median over the rounds
# of each program's median time, and their ratio kolmira/floor.
#
# Usage: perf/compare.sh [--wm | --both] [--rounds R] [--runs N] [--warmup W]
#                        [--floor-wait MODE] [--build DIR] [--no-build]
#   --wm        openbox manages the server; --both: one table without, one with
#   --rounds R  rounds (default 10); --runs N, --warmup W: per program and
#               round (default 5 and 1)
#   --floor-wait MODE  kolmira-floor's --wait (default spin: never block)
#   --reference PROGRAM  compare against PROGRAM (another build's
#               kolmira-bench, say) instead of the floor
#   --depth D   the server's bits per pixel (default 24; 16 also works)
#   --save DIR  keep every run's JSON there (MODE-ROUND-PROGRAM.json)
#   --build DIR the build tree (default build/perf, configured Release)
#   --no-build  use the programs already built there
# The goal is a total ratio of at most 1.02. For the total it also shows a
# 95 % bootstrap interval of the ratio of the medians, and the median of the
# rounds' own ratios (the two programs back to back, so a change of the
# machine's load between rounds cancels out) with its interval and quartiles.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build="$repo_dir/build/perf"
modes=(bare)
rounds=10
runs=5
warmup=1
floor_wait=spin
reference=""
save=""
while (($#)); do
  case "$1" in
    --wm) modes=(wm) ;;
    --both) modes=(bare wm) ;;
    --rounds) rounds="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --warmup) warmup="$2"; shift ;;
    --floor-wait) floor_wait="$2"; shift ;;
    --reference) reference="$(realpath -m "$2")"; shift ;;
    --save) save="$(realpath -m "$2")"; shift ;;
    --depth) perf_depth="$2"; shift ;;
    --build) build="$(realpath -m "$2")"; shift ;;
    --no-build) skip_build=1 ;;
    -h | --help) perf_usage; exit 0 ;;
    *) echo "compare: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "compare: --rounds needs a positive number" >&2; exit 2; }

perf_need python3 python3
perf_need Xvfb xvfb
[[ "${modes[*]}" == bare ]] || perf_need openbox openbox
perf_build kolmira-bench kolmira-floor
programs=("$build/src/kolmira-bench" "${reference:-$build/perf/kolmira-floor}")
names=(kolmira floor)  # "floor" is the reference, whichever program it is

# measure MODE: writes MODE-ROUND-NAME.json for every round and program.
measure() {
  local mode="$1" round i p
  for ((round = 1; round <= rounds; round++)); do
    for ((i = 0; i < 2; i++)); do
      p=$(((round + i) % 2))  # alternate which program goes first
      extra=()
      if ((p == 1)) && [[ -z "$reference" ]]; then extra=(--wait "$floor_wait"); fi
      "${programs[p]}" --runs "$runs" --warmup "$warmup" --json "${extra[@]}" \
        >"$perf_work/$mode-$round-${names[p]}.json" 2>"$perf_work/$mode-${names[p]}.log" ||
        perf_fail "${names[p]} failed in round $round ($mode)"
    done
  done
}

for mode in "${modes[@]}"; do
  perf_start_server "$([[ "$mode" == wm ]] && echo wm || true)"
  measure "$mode"
  perf_stop_server
  if [[ -n "$save" ]]; then mkdir -p "$save" && cp "$perf_work/$mode"-*.json "$save/"; fi
  python3 - "$perf_work" "$mode" "$rounds" "$runs" "$warmup" "${perf_depth:-24}" \
    "$([[ -n "$reference" ]] && echo reference || echo floor)" <<'PY'
import json, random, statistics, sys

work, mode, rounds, runs, warmup = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
depth, label = sys.argv[6], sys.argv[7]
phases = ["preparation", "ellipses", "rectangles", "lines", "tour"]

def medians(name):
    """Per round: each phase's and the total's median, in microseconds."""
    out = []
    for r in range(1, rounds + 1):
        doc = json.load(open(f"{work}/{mode}-{r}-{name}.json"))
        row = {p: doc["summary"]["phases_us"][p]["median"] for p in phases}
        row["total"] = doc["summary"]["elapsed_us"]["median"]
        out.append(row)
    return out

runner, floor = medians("kolmira"), medians("floor")
title = "Xvfb under openbox" if mode == "wm" else "Xvfb, no window manager"
title += f" ({depth} bpp)"
print(f"{title}: {rounds} rounds of --runs {runs} --warmup {warmup}; "
      "median over the rounds of each round's median, ms")
print(f"{'phase':<13}{'kolmira':>11}{label:>11}{'ratio':>9}{'round ratios':>22}")
for key in phases + ["total"]:
    k = statistics.median(row[key] for row in runner) / 1000
    f = statistics.median(row[key] for row in floor) / 1000
    per_round = [a[key] / b[key] for a, b in zip(runner, floor) if b[key] > 0]
    span = f"{min(per_round):.3f} .. {max(per_round):.3f}" if per_round else "-"
    ratio = f"{k / f:.3f}" if f > 0 else "-"
    print(f"{key:<13}{k:>11.3f}{f:>11.3f}{ratio:>9}{span:>22}")
k = statistics.median(row["total"] for row in runner)
f = statistics.median(row["total"] for row in floor)
ratios = sorted(a["total"] / b["total"] for a, b in zip(runner, floor))
quartiles = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else ratios * 3
rng = random.Random(1)
boot = sorted(statistics.median(rng.choices([r["total"] for r in runner], k=rounds)) /
              statistics.median(rng.choices([r["total"] for r in floor], k=rounds))
              for _ in range(2000))
paired = sorted(statistics.median(rng.choices(ratios, k=rounds)) for _ in range(2000))
print(f"total ratio {k / f:.3f} (95 % bootstrap interval {boot[50]:.3f} .. {boot[1949]:.3f}); "
      f"rounds' own ratios: median {statistics.median(ratios):.3f} (95 % interval "
      f"{paired[50]:.3f} .. {paired[1949]:.3f}), quartiles {quartiles[0]:.3f} .. {quartiles[2]:.3f}")
print(f"per move (tour / 140): kolmira {statistics.median(r['tour'] for r in runner) / 140:.1f} us, "
      f"{label} {statistics.median(r['tour'] for r in floor) / 140:.1f} us")
print(f"goal: total ratio <= 1.02: {'met' if k / f <= 1.02 else 'NOT met'} ({k / f:.3f})\n")
PY
done
