#!/usr/bin/env bash
# Times kolmira-bench's verification run, the cost it adds to every series
# outside the measured runs: N invocations of `kolmira-bench --verify-only
# --json` on a private Xvfb, each run's time (the untimed run with its five
# read-backs of the client area and the comparisons with the references)
# and their median. Goal: under 200 ms at depth 24.
#
# Usage: perf/verify.sh [--times N] [--depth D] [--wm] [--build DIR] [--no-build]
#   --times N   invocations (default 10)
#   --depth D   the server's depth (default 24; 16 compares in that visual)
#   --wm        openbox manages the server
#   --build DIR the build tree (default build/perf, configured Release)
#   --no-build  use the kolmira-bench already built there
# Exit status 0 when every verification matched, 1 otherwise.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build="$repo_dir/build/perf"
times=10
wm=""
while (($#)); do
  case "$1" in
    --times) times="$2"; shift ;;
    --depth) perf_depth="$2"; shift ;;
    --wm) wm=wm ;;
    --build) build="$(realpath -m "$2")"; shift ;;
    --no-build) skip_build=1 ;;
    -h|--help) perf_usage; exit 0 ;;
    *) perf_usage >&2; exit 2 ;;
  esac
  shift
done

perf_build kolmira-bench
perf_start_server "$wm"
for ((i = 1; i <= times; i++)); do
  "$build/src/kolmira-bench" --verify-only --json --pictures "$perf_work" \
    >"$perf_work/verify-$i.json" 2>>"$perf_work/verify.log" ||
    perf_fail "verification $i did not match (exit $?)"
done
python3 - "$perf_work" "$times" "${perf_depth:-24}" "${wm:-no manager}" <<'PY'
import json, statistics, sys
work, times, depth, wm = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
ms = [json.load(open(f"{work}/verify-{i}.json"))["verification"]["ms"] for i in range(1, times + 1)]
print(f"verification run at depth {depth}, {wm}, {times} times:")
print("  ms each: " + " ".join(f"{m:.0f}" for m in ms))
print(f"  median {statistics.median(ms):.1f} ms, min {min(ms):.1f}, max {max(ms):.1f} (goal: under 200 ms at depth 24)")
PY
