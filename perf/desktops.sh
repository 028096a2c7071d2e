#!/usr/bin/env bash
# Runs S series of `kolmira-bench --runs 5 --warmup 1 --json` in a row on
# each desktop of the tests' table (each started afresh on a private Xvfb by
# kolmira-desktop, as the tests start it) and prints per desktop how many
# series were valid (exit 0), the other exit statuses, the median over the
# series of each series' median tour time, and how often the manager's log
# calls a request's time 0 buggy (mutter's warning).
#
# Usage: perf/desktops.sh [--series S] [--bench PROGRAM] [--save DIR]
#                         [--build DIR] [--no-build] [DESKTOP...]
#   --series S     series per desktop (default 20)
#   --bench PROGRAM  run PROGRAM (another build's kolmira-bench, say)
#   --save DIR     keep each series' JSON there (DESKTOP-N.json) and each
#                  manager's log (DESKTOP.log)
#   --build DIR    the build tree (default build/perf-desktops, configured
#                  Release with the tests, which hold the desktops)
#   --no-build     use the programs already built there
#   DESKTOP...     some of: NoWindowManager Openbox Metacity Twm Weston
#                  OpenboxFullscreen KWin Mutter AnswersTwice AnswersLate
#                  (default: all)
# The goal is S of S valid on every desktop that carries out moves (all but
# Weston and OpenboxFullscreen, whose series are rightly not valid).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build="$repo_dir/build/perf-desktops"
series=20
bench=""
save=""
desktops=()
all=(NoWindowManager Openbox Metacity Twm Weston OpenboxFullscreen KWin Mutter
  AnswersTwice AnswersLate)
while (($#)); do
  case "$1" in
    --series) series="$2"; shift ;;
    --bench) bench="$(realpath -m "$2")"; shift ;;
    --save) save="$(realpath -m "$2")"; shift ;;
    --build) build="$(realpath -m "$2")"; shift ;;
    --no-build) skip_build=1 ;;
    -h | --help) perf_usage; exit 0 ;;
    -*) echo "desktops: unknown option $1 (try --help)" >&2; exit 2 ;;
    *)
      [[ " ${all[*]} " == *" $1 "* ]] || { echo "desktops: no desktop named $1" >&2; exit 2; }
      desktops+=("$1")
      ;;
  esac
  shift
done
[[ "$series" =~ ^[1-9][0-9]*$ ]] || { echo "desktops: --series needs a positive number" >&2; exit 2; }
((${#desktops[@]})) || desktops=("${all[@]}")

perf_need python3 python3
perf_need Xvfb xvfb
perf_need dbus-run-session dbus-daemon
perf_tests=ON perf_build kolmira-bench kolmira-desktop kolmira-test-wm
bench="${bench:-$build/src/kolmira-bench}"
[[ -x "$bench" ]] || perf_fail "no program $bench"
desktop_tool="$build/tests/kolmira-desktop"
out="${save:-$perf_work/series}"
mkdir -p "$out"

# The series, in a row, on the desktop the tool started: one JSON file and
# one exit status each.
cat >"$perf_work/series.sh" <<'EOF'
bench="$1" out="$2" name="$3" series="$4"
for ((i = 1; i <= series; i++)); do
  status=0
  "$bench" --runs 5 --warmup 1 --json >"$out/$name-$i.json" 2>"$out/$name-$i.err" || status=$?
  echo "$status" >"$out/$name-$i.status"
done
EOF

for name in "${desktops[@]}"; do
  desktop="$name"
  options=()
  if [[ "$name" == OpenboxFullscreen ]]; then
    desktop=Openbox
    options=(--fullscreen Kolmira)
  fi
  echo "desktops: $name, $series series" >&2
  "$desktop_tool" "$desktop" "${options[@]}" --log "$out/$name.log" -- \
    bash "$perf_work/series.sh" "$bench" "$out" "$name" "$series" \
    >"$perf_work/$name.log" 2>&1 || perf_fail "$name did not start or its series did not run"
done

python3 - "$out" "$series" "${desktops[@]}" <<'EOF'
import json
import os
import statistics
import sys

out, series, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
print(f"{'desktop':<18} {'valid':>7}  {'other exits':<16} {'tour ms median':>14} "
      f"{'(min-max)':<17} {'time 0':>6}")
for name in names:
    statuses, tours = [], []
    for i in range(1, series + 1):
        with open(os.path.join(out, f"{name}-{i}.status")) as f:
            statuses.append(int(f.read()))
        try:
            with open(os.path.join(out, f"{name}-{i}.json")) as f:
                report = json.load(f)
            tours.append(report["summary"]["phases_us"]["tour"]["median"] / 1000)
        except (OSError, ValueError, KeyError):
            pass
    valid = statuses.count(0)
    others = sorted(set(s for s in statuses if s != 0))
    other = ", ".join(f"{s} x{statuses.count(s)}" for s in others) or "-"
    with open(os.path.join(out, f"{name}.log"), errors="replace") as f:
        zero_time = f.read().count("timestamp of 0")
    if tours:
        median = f"{statistics.median(tours):14.1f}"
        spread = f"({min(tours):.1f}-{max(tours):.1f})"
    else:
        median, spread = f"{'-':>14}", ""
    print(f"{name:<18} {valid:>3}/{series:<3}  {other:<16} {median} {spread:<17} {zero_time:>6}")
EOF
