#!/usr/bin/env bash
# Measures how repeatable kolmira-bench's figures are, and how its gate
# (`kolmira-bench compare`, exit 5) behaves on them, on private Xvfb servers
# without a window manager and under openbox, with the machine as it is and
# under a background load (busy processes on other cores, as a shared CI
# machine has). For each of those four conditions:
#   - A/A: S series in a row on one server (same build, same server): the
#     coefficient of variation of the series' median times over the first
#     30, the share of consecutive pairs on which compare exits 5, and,
#     from the spread of all of them, the smallest change that K series a
#     side would find 90 % of the time (an estimate);
#   - power: P pairs of series back to back, one on a 16-bpp server and one
#     on a 24-bpp server (about 10 % apart), the one going first alternating:
#     the share on which compare (16 as the base) exits 5;
#   - `--precision 1`: how long Q series took to stop, median and 90th
#     percentile (when this kolmira-bench has the option);
#   - `history check` as a CI gate: the A/A series appended to a store one
#     by one, each checked against those before it (the share of checks
#     that exit 5), and each 24-bpp series of the pairs checked against a
#     history of the 16-bpp series before it (the share found slower);
#   - compare with K series a side (`compare A1 .. AK -- B1 .. BK`, for
#     each K of --sides): windows of consecutive A/A series, and the 16- and
#     24-bpp series of K consecutive pairs.
# The series are taken once and judged by every compare given, so an old
# and a new compare are held against the same runs.
#
# Usage: perf/repeatability.sh [--series S] [--power-pairs P] [--precision-series Q]
#                              [--runs N | --max-time S] [--load K] [--modes "bare wm"] [--sides "3 5"]
#                              [--loads "quiet busy"] [--compare PROGRAM]...
#                              [--save DIR] [--judge DIR] [--build DIR] [--no-build]
#   --series S        A/A series per condition (default 101: 100 pairs)
#   --power-pairs P   16/24-bpp pairs per condition (default 50)
#   --precision-series Q  --precision 1 series per condition (default 10)
#   --runs N          passed to every series (default: the runner's own)
#   --max-time S      passed to every series instead (a precision series that
#                     stops after S seconds at the latest)
#   --load K          busy processes for the "busy" condition (default 4)
#   --modes, --loads  which conditions (default all four)
#   --sides "K..."    series a side of the windows compare judges (default "3 5")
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
max_time=""
load=4
modes="bare wm"
loads="quiet busy"
sides="3 5"
judges=()
save=""
judge_only=0
while (($#)); do
  case "$1" in
    --series) series="$2"; shift ;;
    --power-pairs) power_pairs="$2"; shift ;;
    --precision-series) precision_series="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --max-time) max_time="$2"; shift ;;
    --load) load="$2"; shift ;;
    --modes) modes="$2"; shift ;;
    --loads) loads="$2"; shift ;;
    --sides) sides="$2"; shift ;;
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
[[ -z "$max_time" ]] || extra+=(--max-time "$max_time")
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
  "$modes" "$loads" "$sides" "${judges[@]}" <<'PY'
import glob, json, math, os, statistics, subprocess, sys, tempfile

work, series, pairs, precision_series, has_precision = (sys.argv[1], int(sys.argv[2]),
    int(sys.argv[3]), int(sys.argv[4]), sys.argv[5] == "1")
modes, loads = sys.argv[6].split(), sys.argv[7].split()
sides = [int(k) for k in sys.argv[8].split()]
judges = sys.argv[9:]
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

def takes_sides(judge):
    help_text = subprocess.run([judge, "compare", "--help"], capture_output=True, text=True).stdout
    return "NEW.json..." in help_text

def imported(judge, store, files):
    for f in files:
        code = subprocess.run([judge, "history", "import", "--history", store, f],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        if code != 0:
            sys.exit(f"repeatability: {judge} history import {f} exited {code}")

def checked(judge, store):
    code = subprocess.run([judge, "history", "check", "--history", store],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    if code not in (0, 4, 5):
        sys.exit(f"repeatability: {judge} history check --history {store} exited {code}")
    return code

def as_depth16(source, target):
    # The 24-bpp series as if taken on the 16-bpp server: the depth is part of
    # the machine key, and the gate judges a series only against its own key.
    document = json.load(open(source))
    document["environment"]["screen"]["depth"] = 16
    document.pop("uuid", None)
    json.dump(document, open(target, "w"))

# `history check` as a CI gate uses it: each new series appended to the store
# and checked against the series before it. A/A: the 24-bpp series in a row,
# checked from the fourth on (three are the least history it judges with),
# and the 16-bpp series of the pairs (taken between the 24-bpp ones); power:
# each 24-bpp series of the pairs, as the newest of a store holding the
# 16-bpp series of the pairs before it (the newest 20 of them, as the gate
# takes them), from the fourth pair on.
def history_gate(judge, d, series, pairs):
    with tempfile.TemporaryDirectory() as tmp:
        said = []
        for name, count in (("aa", series), ("d16", pairs)):
            if count < 4:
                continue
            store = f"{tmp}/{name}.db"
            imported(judge, store, [f"{d}/{name}-{i}.json" for i in range(1, 4)])
            codes = []
            for i in range(4, count + 1):
                imported(judge, store, [f"{d}/{name}-{i}.json"])
                codes.append(checked(judge, store))
            said.append(f"A/A ({'24' if name == 'aa' else '16'} bpp) exit 5 in "
                        f"{codes.count(5)} of {len(codes)} checks "
                        f"({codes.count(5) / len(codes) * 100:.1f} %, exit 4 in {codes.count(4)})")
        found, checks = 0, 0
        for i in range(4, pairs + 1):
            store = f"{tmp}/power-{i}.db"
            imported(judge, store, [f"{d}/d16-{j}.json" for j in range(max(1, i - 20), i)])
            as_depth16(f"{d}/d24-{i}.json", f"{tmp}/d24-{i}.json")
            imported(judge, store, [f"{tmp}/d24-{i}.json"])
            found += checked(judge, store) == 5
            checks += 1
            os.remove(store)
        if checks:
            said.append(f"24 bpp after a 16-bpp history found slower in {found} of {checks} "
                        f"checks ({found / checks * 100:.0f} %)")
        if said:
            print(f"  {judge} history check: " + "; ".join(said))

# compare with K series a side (`compare A1 .. AK -- B1 .. BK`), windows
# sliding by one series (overlapping, so the checks are not independent,
# but each window is judged as a gate would judge it). A/A: 2K consecutive
# 24-bpp series, the first K against the next K, and interleaved (the odd
# ones against the even ones); power: the 16-bpp series of K consecutive
# pairs against the 24-bpp series of the same pairs, which were taken
# interleaved with them.
def sides_gate(judge, d, series, pairs, k):
    said = []
    aa = [f"{d}/aa-{i}.json" for i in range(1, series + 1)]
    in_turn = [(aa[i:i + k], aa[i + k:i + 2 * k]) for i in range(0, series - 2 * k + 1)]
    interleaved = [(aa[i:i + 2 * k:2], aa[i + 1:i + 2 * k:2]) for i in range(0, series - 2 * k + 1)]
    for name, windows in (("one side's series then the other's", in_turn),
                          ("interleaved", interleaved)):
        if windows:
            false = sum(gate_sides(judge, a, b) for a, b in windows)
            said.append(f"A/A {name}: exit 5 in {false} of {len(windows)} windows "
                        f"({false / len(windows) * 100:.1f} %)")
    power = [([f"{d}/d16-{j}.json" for j in range(i, i + k)],
              [f"{d}/d24-{j}.json" for j in range(i, i + k)]) for i in range(1, pairs - k + 2)]
    if power:
        found = sum(gate_sides(judge, a, b) for a, b in power)
        said.append(f"24 bpp found slower in {found} of {len(power)} windows "
                    f"({found / len(power) * 100:.0f} %)")
    if said:
        print(f"  {judge} compare, {k} series a side: " + "; ".join(said))

def gate_sides(judge, base, new):
    code = subprocess.run([judge, "compare", *base, "--", *new], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode
    if code not in (0, 5):
        sys.exit(f"repeatability: {judge} compare {' '.join(base)} -- {' '.join(new)} exited {code}")
    return code == 5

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
        if len(medians) > 2:
            # What the A/A spread allows: the smallest change of the median
            # that a one-sided test at 5 % finds in 90 % of comparisons of K
            # series a side, (z 0.95 + z 0.90) * sd * sqrt(2 / K) on the
            # series' log medians (an estimate from the spread, not a count).
            sd = statistics.stdev([math.log(m) for m in medians])
            print(f"  series' log medians over all {len(medians)}: sd {sd:.3f}; found 90 % of the time "
                  f"from about " + ", ".join(
                      f"{(math.exp(2.927 * sd * math.sqrt(2 / k)) - 1) * 100:.0f} % ({k} a side)"
                      for k in (1, 3, 5, 10, 30)))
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
        for judge in judges:
            history_gate(judge, d, series, pairs)
            for k in sides:
                if takes_sides(judge):
                    sides_gate(judge, d, series, pairs, k)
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
