#!/usr/bin/env bash
# Counts the X requests of one run of kolmira-bench (--runs 1 --warmup 0)
# through xtrace on a private Xvfb and holds them against the recording
# fake's count of one run's system calls (kolmira-record-counts): every
# ellipse must be one fill arc and one outline arc, every rectangle one fill
# and one outline, every line one segment, every window move one
# ConfigureWindow. kolmira-floor's run is counted too, and its drawing
# requests and GC changes must be the very same as kolmira's.
#
# Usage: perf/xtrace-counts.sh [--wm] [--build DIR] [--no-build]
#   --wm        openbox manages the server (the moves then wait for it)
#   --build DIR the build tree (default build/perf, configured Release)
#   --no-build  use the programs already built there
# Exit status 0 when every count agrees, 1 otherwise.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build="$repo_dir/build/perf"
wm=""
while (($#)); do
  case "$1" in
    --wm) wm=wm ;;
    --build) build="$(realpath -m "$2")"; shift ;;
    --no-build) skip_build=1 ;;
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
perf_start_server "$wm"
real="$DISPLAY"

# A display number nobody uses, for xtrace to pose as.
free_display() {
  local n
  for ((n = 150; n < 250; n++)); do
    [[ -e "/tmp/.X11-unix/X$n" || -e "/tmp/.X$n-lock" ]] || { echo "$n"; return; }
  done
  perf_fail "no free display number for xtrace"
}

# trace NAME PROGRAM: one run of PROGRAM through xtrace, logged to NAME.trace.
trace() {
  local fake
  fake="$(free_display)"
  xtrace -n -d "$real" -D ":$fake" -m 100000 -o "$perf_work/$1.trace" -- \
    env DISPLAY=":$fake" "$2" --runs 1 --warmup 0 --json >"$perf_work/$1.log" 2>&1 ||
    perf_fail "$1 failed under xtrace"
}

"$build/perf/kolmira-record-counts" >"$perf_work/fake.json" || perf_fail "the fake's run failed"
trace kolmira "$build/src/kolmira-bench"
trace floor "$build/perf/kolmira-floor"

echo "One run on Xvfb ${wm:+under openbox }($real): X requests counted by xtrace"
echo
python3 "$perf_dir/xtrace/xtrace_counts.py" "$perf_work/fake.json" "$([[ -n "$wm" ]] && echo 1 || echo 0)" \
  "kolmira-bench=$perf_work/kolmira.trace" "kolmira-floor=$perf_work/floor.trace"
