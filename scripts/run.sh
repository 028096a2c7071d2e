#!/usr/bin/env bash
# Builds Kolmira (Release, in build/) and runs it.
#
# With a reachable $DISPLAY, kolmira runs there in the foreground. Without
# one, the benchmark runs by itself on a private Xvfb under openbox:
# kolmira-bench opens the same window, presses Start (warm-up runs until the
# times settle, then measured runs until the median is known to +-2 %, for
# 60 s at most), prints the scores and keeps the window open. Once its
# summary is out, a screenshot of the window goes to
# build/kolmira-screenshot.png, the window is closed the way a user closes it
# (the window manager sends WM_DELETE_WINDOW) and the runner must exit with
# status 0. Arguments go to kolmira-bench then (see its --help).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup-debian.sh run
scripts/build-release.sh build
screenshot=build/kolmira-screenshot.png

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  exec build/src/kolmira "$@"
fi
program=build/src/kolmira-bench

source scripts/xserver.sh
work="$(mktemp -d)"
pids=()  # the runner's, stopped before the server
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  xserver_stop
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "run: $*" >&2
  for log in "$work"/*.log; do
    [[ -s "$log" ]] && { echo "--- ${log##*/}" >&2; cat "$log" >&2; }
  done
  exit 1
}

# --- a private screen and a window manager ---------------------------------
xserver_start "$work" wm || fail "no private X server"

# --- the runner --------------------------------------------------------------
"$program" --keep-open "$@" >"$work/kolmira-stdout.log" 2>"$work/kolmira-stderr.log" &
kolmira_pid="$!"
pids+=("$kolmira_pid")
running() { ps -o stat= -p "$kolmira_pid" | grep -qv '^Z'; }

# The text report's last line is the score; with --json the object's
# closing brace ends it. With --keep-open the runner then waits for its
# window to be closed.
summary_printed() {
  running || fail "kolmira-bench exited before it printed its summary"
  grep -q -e '^Kolmira score: ' -e '^}$' "$work/kolmira-stdout.log"
}
wait_for 120 summary_printed || fail "kolmira-bench printed no summary"
cat "$work/kolmira-stdout.log"

# The main window: mapped, managed (WM_STATE Normal), its client area black
# in the top-right corner with something drawn on it, and two captures in a
# row alike, so the picture is not taken halfway through painting.
window=""
last_capture=""
window_ready() {
  running || fail "kolmira-bench exited before its window was up"
  window="$(xdotool search --onlyvisible --class '^kolmira$' 2>/dev/null | head -n 1 || true)"
  [[ -n "$window" ]] || return 1
  xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state: Normal' || return 1
  import -silent -window "$window" "$work/client.png" 2>/dev/null || return 1
  local width colours capture corner
  read -r width colours capture < <(identify -format '%w %k %#' "$work/client.png" 2>/dev/null)
  corner="$(convert "$work/client.png" -crop "1x1+$((width - 1))+0" -format '%[fx:r+g+b]' info:)"
  [[ "$corner" == "0" ]] || return 1
  ((colours > 1)) || return 1
  [[ "$capture" == "$last_capture" ]] && return 0
  last_capture="$capture"
  return 1
}
wait_for 20 window_ready || fail "no painted kolmira window after the runs"

import -silent -frame -window "$window" "$screenshot" || fail "screenshot failed"

wmctrl -i -c "$window"
exited() { ! running; }
wait_for 10 exited || fail "kolmira-bench did not exit after its window was closed"
status=0
wait "$kolmira_pid" || status=$?
unset 'pids[-1]'
((status == 0)) || fail "kolmira-bench exited with status $status"

echo "run: the benchmark ran, its window was closed and kolmira-bench exited cleanly"
echo "run: screenshot: $(pwd)/$screenshot"
