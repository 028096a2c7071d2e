#!/usr/bin/env bash
# Counts the X requests of one run of kolmira-bench (--runs 1 --warmup 0)
# through xtrace on a private Xvfb and holds them against the recording
# fake's count of one run's system calls (kolmira-record-counts): every
# ellipse must be one fill arc and one outline arc, every rectangle one fill
# and one outline, every line one segment, every window move one
# ConfigureWindow. kolmira-floor's run is counted too, and its drawing
# requests and GC changes, and every request of its timed interval, must be
# the very same as kolmira's. ctest runs this (kolmira-xtrace-stream*), so
# the floor cannot drift from what kolmira sends.
#
# Usage: perf/xtrace-counts.sh [--wm] [--build DIR] [--no-build]
#                              [--programs BENCH FLOOR RECORD_COUNTS]
#   --wm        openbox manages the server (the moves then wait for it)
#   --build DIR the build tree (default build/perf, configured Release)
#   --no-build  use the programs already built there
#   --programs  these three programs (implies --no-build)
# Exit status 0 when every count and stream agrees, 1 otherwise.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build="$repo_dir/build/perf"
programs=()
wm=""
while (($#)); do
  case "$1" in
    --wm) wm=wm ;;
    --build) build="$(realpath -m "$2")"; shift ;;
    --no-build) skip_build=1 ;;
    --programs) programs=("$2" "$3" "$4"); skip_build=1; shift 3 ;;
    -h | --help) perf_usage; exit 0 ;;
    *) echo "xtrace-counts: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done

perf_need xtrace xtrace
perf_need python3 python3
perf_need Xvfb xvfb
[[ -z "$wm" ]] || perf_need openbox openbox
perf_build kolmira-bench kolmira-floor kolmira-record-counts
((${#programs[@]})) ||
  programs=("$build/src/kolmira-bench" "$build/perf/kolmira-floor" "$build/perf/kolmira-record-counts")
for program in "${programs[@]}"; do
  [[ -x "$program" ]] || perf_fail "$program is not built"
done
perf_start_server "$wm"
real="$DISPLAY"

# A display number nobody seems to use, for xtrace to pose as: from a
# random start, so that runs side by side (ctest -j) rarely pick the same.
free_display() {
  local i n start=$((RANDOM % 100))
  for ((i = 0; i < 100; i++)); do
    n=$((150 + (start + i) % 100))
    [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] || { echo "$n"; return; }
  done
  perf_fail "no free display number for xtrace (150 to 249 are all taken)"
}

# trace NAME PROGRAM: one run of PROGRAM through xtrace, logged to
# NAME.trace. Another xtrace may take the number between the look and the
# listen; then xtrace fails before the program has sent a request, and the
# next number is tried.
trace() {
  local fake attempt
  for ((attempt = 1; attempt <= 5; attempt++)); do
    fake="$(free_display)"
    rm -f "$perf_work/$1.trace"
    local status=0
    xtrace -n -d "$real" -D ":$fake" -m 100000 -o "$perf_work/$1.trace" -- \
      env DISPLAY=":$fake" "$2" --runs 1 --warmup 0 --json >"$perf_work/$1.log" 2>&1 || status=$?
    # xtrace leaves its listening socket behind; a hundred runs would use up
    # the numbers. Only one that listened (it wrote a trace) owns it: in the
    # race above the socket is another xtrace's.
    [[ -s "$perf_work/$1.trace" ]] && rm -f "/tmp/.X11-unix/X$fake"
    ((status == 0)) && return 0
    [[ -s "$perf_work/$1.trace" ]] && break  # the program ran and failed
  done
  perf_fail "$1 failed under xtrace"
}

"${programs[2]}" >"$perf_work/fake.json" || perf_fail "the fake's run failed"
trace kolmira "${programs[0]}"
trace floor "${programs[1]}"

echo "One run on Xvfb ${wm:+under openbox }($real): X requests counted by xtrace"
echo
python3 "$perf_dir/xtrace/xtrace_counts.py" "$perf_work/fake.json" "$([[ -n "$wm" ]] && echo 1 || echo 0)" \
  "kolmira-bench=$perf_work/kolmira.trace" "kolmira-floor=$perf_work/floor.trace"
