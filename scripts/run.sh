#!/usr/bin/env bash
# Builds Kolmira (Release, in build/) and runs it.
#
# With a reachable $DISPLAY the program runs there in the foreground. Without
# one it runs on a private Xvfb under openbox: once its window is up and
# painted, a screenshot goes to build/kolmira-screenshot.png, the window is
# closed the way a user closes it (the window manager sends WM_DELETE_WINDOW)
# and the program must exit with status 0.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup-debian.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKOLMIRA_WERROR=OFF
cmake --build build --target kolmira -j"$(nproc)"
program=build/src/kolmira
screenshot=build/kolmira-screenshot.png

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  exec "$program" "$@"
fi

work="$(mktemp -d)"
pids=()  # started in this order; stopped in reverse
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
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

# wait_for SECONDS COMMAND...: re-runs COMMAND until it succeeds, at most
# SECONDS long.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# --- a private screen and a window manager ---------------------------------
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 \
  3>"$work/display" 2>"$work/xvfb.log" &
pids+=("$!")
has_display_number() { grep -q '^[0-9][0-9]*$' "$work/display"; }
wait_for 10 has_display_number || fail "Xvfb did not start"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# openbox runs its --startup command once it manages windows; claiming the
# screen comes earlier, and a window mapped in between would stay unmanaged.
openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml \
  --startup "touch '$work/wm-ready'" >"$work/openbox.log" 2>&1 &
pids+=("$!")
wait_for 10 test -e "$work/wm-ready" || fail "openbox did not start"

# --- the program -------------------------------------------------------------
"$program" "$@" >"$work/kolmira-stdout.log" 2>"$work/kolmira-stderr.log" &
kolmira_pid="$!"
pids+=("$kolmira_pid")
running() { ps -o stat= -p "$kolmira_pid" | grep -qv '^Z'; }

# The main window: mapped, managed (WM_STATE Normal), its client area black
# in the top-right corner with something drawn on it, and two captures in a
# row alike, so the picture is not taken halfway through painting.
window=""
last_capture=""
window_ready() {
  running || fail "kolmira exited before its window was up"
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
wait_for 20 window_ready || fail "no painted kolmira window appeared"

import -silent -frame -window "$window" "$screenshot" || fail "screenshot failed"

wmctrl -i -c "$window"
exited() { ! running; }
wait_for 10 exited || fail "kolmira did not exit after its window was closed"
status=0
wait "$kolmira_pid" || status=$?
unset 'pids[-1]'
((status == 0)) || fail "kolmira exited with status $status"

echo "run: kolmira ran, drew its window and exited cleanly"
echo "run: screenshot: $(pwd)/$screenshot"
