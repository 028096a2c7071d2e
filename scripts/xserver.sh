# Shared by scripts/run.sh and perf/lib.sh (sourced, not run): a private X
# server for headless runs, with openbox on it if asked, and a bounded wait.
#
#   xserver_start DIR [wm]  Xvfb on a display of its choosing, exported as
#                           DISPLAY, its log and openbox's in DIR. With "wm",
#                           openbox manages the screen once this returns.
#                           On failure it says why and returns 1.
#   xserver_stop            stops what xserver_start started, newest first.
#   wait_for SECONDS CMD... re-runs CMD until it succeeds, at most SECONDS.

# Every private server's screen; the C++ launchers (tests/x11/harness/
# XServer.cpp, perf/common/PrivateXvfb.cpp) start theirs the same size.
xserver_screen=1280x1024x24
xserver_pids=()

wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

xserver_start() {
  local dir="$1" wm="${2:-}"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$xserver_screen" \
    3>"$dir/display" 2>"$dir/xvfb.log" &
  xserver_pids+=("$!")
  # Xvfb writes the display's number once it listens.
  if ! wait_for 10 grep -q '^[0-9][0-9]*$' "$dir/display"; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  DISPLAY=":$(head -n 1 "$dir/display")"
  export DISPLAY
  [[ "$wm" == wm ]] || return 0
  # openbox runs its --startup command once it manages windows; claiming the
  # screen comes earlier, and a window mapped in between would stay unmanaged.
  rm -f "$dir/wm-ready"
  openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml \
    --startup "touch '$dir/wm-ready'" >"$dir/openbox.log" 2>&1 &
  xserver_pids+=("$!")
  if ! wait_for 10 test -e "$dir/wm-ready"; then
    echo "openbox did not start" >&2
    return 1
  fi
}

xserver_stop() {
  local i
  for ((i = ${#xserver_pids[@]} - 1; i >= 0; i--)); do
    kill "${xserver_pids[i]}" 2>/dev/null || true
    wait "${xserver_pids[i]}" 2>/dev/null || true
  done
  xserver_pids=()
}
