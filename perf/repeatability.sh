#!/usr/bin/env bash
# Measures how repeatable kolmira-bench's figures are, and how its gate
# (`kolmira-bench compare`, exit 5) behaves on them, on private Xvfb servers
# without a window manager and under openbox, with the machine as it is and
# under a background load (busy processes on other cores, as a shared CI
# machine has). For each of those four conditions:
#   - A/A: S series in a row on one server (same build, same server): the
#     coefficient of variation of the series' median times over the first
#     30, and the share of consecutive pairs on which compare exits 5;
#   - power: P pairs of series back to back, one on a 16-bpp server and one
#     on a 24-bpp server (about 10 % apart), the one going first alternating:
#     the share on which compare (16 as the base) exits 5;
#   - `--precision 1`: how long Q series took to stop, median and 90th
#     percentile (when this kolmira-bench has the option).
# The series are taken once and judged by every compare given, so an old
# and a new compare are held against the same runs.
#
# Usage: perf/repeatability.sh [--series S] [--power-pairs P] [--precision-series Q]
#                              [--runs N] [--load K] [--modes "bare wm"]
#                              [--loads "quiet busy"] [--compare PROGRAM]...
#                              [--save DIR] [--judge DIR] [--build DIR] [--no-build]
#   --series S        A/A series per condition (default 101: 100 pairs)
#   --power-pairs P   16/24-bpp pairs per condition (default 50)
#   --precision-series Q  --precision 1 series per condition (default 10)
#   --runs N          passed to every series (default: the runner's own)
#   --load K          busy processes for the "busy" condition (default 4)
#   --modes, --loads  which conditions (default all four)
#   --compare PROGRAM a kolmira-bench whose compare judges the pairs
#                     (repeatable; default the one built here)
#   --save DIR        take every series' JSON there, and keep it
#   --judge DIR       measure nothing: judge the series saved in DIR again
#   --build DIR       the build tree (default build/perf, configured Release)
#   --no-build        use the programs already built there
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build="$repo_dir/build/perf"
series=101
power_pairs=50
precision_series=10
runs=""
load=4
modes="bare wm"
loads="quiet busy"
judges=()
save=""
judge_only=0
while (($#)); do
  case "$1" in
    --series) series="$2"; shift ;;
    --power-pairs) power_pairs="$2"; shift ;;
    --precision-series) precision_series="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --load) load="$2"; shift ;;
    --modes) modes="$2"; shift ;;
    --loads) loads="$2"; shift ;;
    --compare) judges+=("$(realpath -m "$2")"); shift ;;
    --save) save="$(realpath -m "$2")"; shift ;;
    --judge) save="$(realpath -m "$2")"; judge_only=1; skip_build=1; shift ;;
    --build) build="$(realpath -m "$2")"; shift ;;
    --no-build) skip_build=1 ;;
    -h | --help) perf_usage; exit 0 ;;
    *) echo "repeatability: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done
for n in "$series" "$power_pairs" "$load"; do
  [[ "$n" =~ ^[0-9]+$ ]] || { echo "repeatability: $n is not a count" >&2; exit 2; }
done

perf_need python3 python3
perf_need Xvfb xvfb
[[ "$modes" == bare ]] || perf_need openbox openbox
perf_build kolmira-bench
bench="$build/src/kolmira-bench"
((${#judges[@]})) || judges=("$bench")
extra=()
[[ -z "$runs" ]] || extra=(--runs "$runs")
has_precision=0
"$bench" --help 2>/dev/null | grep -q -- '--precision' && has_precision=1

load_pids=()
start_load() {
  local i
  for ((i = 0; i < load; i++)); do
    (while :; do :; done) &
    load_pids+=("$!")
  done
}
stop_load() {
  local pid
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  load_pids=()
}
trap 'stop_load; perf_cleanup' EXIT

# start_servers MODE CONDITION: a 24-bpp and a 16-bpp Xvfb (with openbox on
# each for "wm"), their displays in display24 and display16. Each server
# gets a directory of its own: a display file left by an earlier server
# would be read before the new one writes it.
start_servers() {
  local wm="" dir="$perf_work/servers-$2"
  [[ "$1" == wm ]] && wm=wm
  mkdir -p "$dir/24" "$dir/16"
  xserver_screen=1280x1024x24
  xserver_start "$dir/24" "$wm" || perf_fail "no private X server"
  display24="$DISPLAY"
  xserver_screen=1280x1024x16
  xserver_start "$dir/16" "$wm" || perf_fail "no private X server"
  display16="$DISPLAY"
}

# one DISPLAY FILE [options]: one series (with --runs N when given and no
# options). A series the runner judged not valid (exit 4: a disturbed run,
# moves the manager did not carry out) is kept: compare reads it and flags
# it, as a CI gate would see it.
one() {
  local display="$1" file="$2" status=0
  shift 2
  (($#)) || set -- "${extra[@]}"
  DISPLAY="$display" "$bench" --json "$@" >"$file" 2>>"$perf_work/bench.log" ||
    status=$?
  ((status == 0 || status == 4)) || perf_fail "kolmira-bench exited $status ($file)"
}

measure() {
  local condition="$1" dir="${save:-$perf_work}/$1" i start end
  mkdir -p "$dir"
  for ((i = 1; i <= series; i++)); do one "$display24" "$dir/aa-$i.json"; done
  for ((i = 1; i <= power_pairs; i++)); do
    if ((i % 2)); then
      one "$display16" "$dir/d16-$i.json"; one "$display24" "$dir/d24-$i.json"
    else
      one "$display24" "$dir/d24-$i.json"; one "$display16" "$dir/d16-$i.json"
    fi
  done
  ((has_precision)) || return 0
  for ((i = 1; i <= precision_series; i++)); do
    start=$(date +%s.%N)
    one "$display24" "$dir/precision-$i.json" --precision 1
    end=$(date +%s.%N)
    echo "$start $end" >"$dir/precision-$i.time"
  done
}

defaults="(the runner's defaults)"
if ((judge_only)); then
  echo "repeatability: judging the series in $save again"
else
  echo "repeatability: $(nproc) CPUs; series of kolmira-bench --json ${extra[*]:-$defaults}"
fi
for mode in $modes; do
  for condition in $loads; do
    ((judge_only == 0)) || continue
    name="$mode-$condition"
    [[ "$condition" == busy ]] && start_load
    start_servers "$mode" "$name"
    before="$(cut -d' ' -f1 /proc/loadavg)"
    began=$SECONDS
    measure "$name"
    echo "$name: $((SECONDS - began)) s, load average $before to $(cut -d' ' -f1 /proc/loadavg)" \
      >>"$perf_work/conditions.txt"
    xserver_stop
    stop_load
  done
done

if [[ -n "$save" && -e "$perf_work/conditions.txt" ]]; then
  cat "$perf_work/conditions.txt" >>"$save/conditions.txt"
fi
python3 - "${save:-$perf_work}" "$series" "$power_pairs" "$precision_series" "$has_precision" \
  "$modes" "$loads" "${judges[@]}" <<'PY'
import glob, json, statistics, subprocess, sys

work, series, pairs, precision_series, has_precision = (sys.argv[1], int(sys.argv[2]),
    int(sys.argv[3]), int(sys.argv[4]), sys.argv[5] == "1")
modes, loads, judges = sys.argv[6].split(), sys.argv[7].split(), sys.argv[8:]
conditions = {}
try:
    for line in open(f"{work}/conditions.txt"):
        conditions[line.split(":")[0]] = line.strip()
except FileNotFoundError:
    pass

def median_us(path):
    return json.load(open(path))["summary"]["elapsed_us"]["median"]

def gate(judge, base, new):
    code = subprocess.run([judge, "compare", base, new], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode
    if code not in (0, 5):
        sys.exit(f"repeatability: {judge} compare {base} {new} exited {code}")
    return code == 5

def percentile(values, p):
    values = sorted(values)
    k = (len(values) - 1) * p
    low = int(k)
    high = min(low + 1, len(values) - 1)
    return values[low] + (k - low) * (values[high] - values[low])

for mode in modes:
    for load in loads:
        name = f"{mode}-{load}"
        d = f"{work}/{name}"
        print(f"\n{'openbox' if mode == 'wm' else 'no window manager'}, "
              f"{'background load' if load == 'busy' else 'machine as it is'} ({conditions.get(name, name)})")
        invalid = sum(not json.load(open(f)).get("valid", True)
                      for f in glob.glob(f"{d}/*.json"))
        if invalid:
            print(f"  {invalid} series the runner marked not valid (kept, as a gate sees them)")
        medians = [median_us(f"{d}/aa-{i}.json") for i in range(1, series + 1)]
        runs = [len(json.load(open(f"{d}/aa-{i}.json"))["runs"]) for i in range(1, series + 1)]
        if runs:
            print(f"  runs per series: {min(runs)} .. {max(runs)}")
        first = medians[:30]
        if len(first) > 1:
            cv = statistics.stdev(first) / statistics.mean(first) * 100
            print(f"  series' median time over {len(first)} series: mean {statistics.mean(first) / 1000:.2f} ms, "
                  f"CV {cv:.1f} % (range {min(first) / 1000:.2f} .. {max(first) / 1000:.2f} ms)")
        if pairs:
            ratios = [median_us(f"{d}/d24-{i}.json") / median_us(f"{d}/d16-{i}.json")
                      for i in range(1, pairs + 1)]
            print(f"  24 / 16 bpp median time over {pairs} pairs: median ratio "
                  f"{statistics.median(ratios):.3f} (quartiles {percentile(ratios, 0.25):.3f} .. "
                  f"{percentile(ratios, 0.75):.3f})")
        for judge in judges:
            said = []
            if series > 1:
                false = sum(gate(judge, f"{d}/aa-{i}.json", f"{d}/aa-{i + 1}.json")
                            for i in range(1, series))
                said.append(f"A/A exit 5 in {false} of {series - 1} pairs "
                            f"({false / (series - 1) * 100:.1f} %)")
            if pairs:
                found = sum(gate(judge, f"{d}/d16-{i}.json", f"{d}/d24-{i}.json")
                            for i in range(1, pairs + 1))
                said.append(f"24 bpp found slower in {found} of {pairs} pairs "
                            f"({found / pairs * 100:.0f} %)")
            if said:
                print(f"  {judge}: " + "; ".join(said))
        if not precision_series:
            continue
        if not has_precision:
            print("  --precision 1: this kolmira-bench has no --precision option (not measurable)")
            continue
        times = []
        for i in range(1, precision_series + 1):
            start, end = map(float, open(f"{d}/precision-{i}.time").read().split())
            times.append(end - start)
        reached = []
        for i in range(1, precision_series + 1):
            p = json.load(open(f"{d}/precision-{i}.json")).get("precision") or {}
            reached.append((p.get("reached"), p.get("reached_percent"), p.get("runs")))
        hit = sum(bool(r[0]) for r in reached)
        print(f"  --precision 1 over {len(times)} series: median {statistics.median(times):.1f} s, "
              f"90th percentile {percentile(times, 0.9):.1f} s (whole command); precision "
              f"reached in {hit}; reached " + ", ".join(
                  f"{r[1]:.2f} % in {r[2]} runs" if r[1] is not None else "-" for r in reached))
PY
