# Shared by the perf scripts (sourced, not run): the build, a private Xvfb
# with or without openbox, and cleaning up after them.
#
# Callers set `build` (the build tree) and may set `skip_build=1`; they call
# perf_build TARGET..., perf_start_server [wm], and perf_stop_server.

perf_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo_dir="$(dirname "$perf_dir")"
perf_work="$(mktemp -d)"
perf_pids=()  # started in this order; stopped in reverse

perf_cleanup() {
  perf_stop_server
  rm -rf "$perf_work"
}
trap perf_cleanup EXIT

perf_fail() {
  echo "${0##*/}: $*" >&2
  local log
  for log in "$perf_work"/*.log; do
    [[ -s "$log" ]] && { echo "--- ${log##*/}" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

# Prints the comment at the top of the calling script: its usage.
perf_usage() {
  awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
}

# perf_need COMMAND PACKAGE: fails unless COMMAND is installed.
perf_need() {
  command -v "$1" >/dev/null || perf_fail "$1 is needed (Debian package $2)"
}

# perf_wait_for SECONDS COMMAND...: re-runs COMMAND until it succeeds, at
# most SECONDS long.
perf_wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# Configures the build tree for an optimised build and builds the targets.
perf_build() {
  if [[ "${skip_build:-0}" == 1 ]]; then return 0; fi
  cmake -S "$repo_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOLMIRA_WERROR=OFF \
    -DKOLMIRA_TESTS=OFF >"$perf_work/cmake.log" 2>&1 ||
    perf_fail "cmake failed"
  cmake --build "$build" -j"$(nproc)" --target "$@" >>"$perf_work/cmake.log" 2>&1 ||
    perf_fail "the build failed"
}

# perf_start_server [wm]: a private Xvfb (1280x1024, perf_depth bits per
# pixel, default 24), exported as DISPLAY; with "wm", openbox manages it once
# this returns.
perf_start_server() {
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "1280x1024x${perf_depth:-24}" \
    3>"$perf_work/display" 2>"$perf_work/xvfb.log" &
  perf_pids+=("$!")
  has_number() { grep -q '^[0-9][0-9]*$' "$perf_work/display"; }
  perf_wait_for 10 has_number || perf_fail "Xvfb did not start"
  DISPLAY=":$(head -n 1 "$perf_work/display")"
  export DISPLAY
  if [[ "${1:-}" == wm ]]; then
    # openbox runs its --startup command once it manages windows.
    rm -f "$perf_work/wm-ready"
    openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml \
      --startup "touch '$perf_work/wm-ready'" >"$perf_work/openbox.log" 2>&1 &
    perf_pids+=("$!")
    perf_wait_for 10 test -e "$perf_work/wm-ready" || perf_fail "openbox did not start"
  fi
}

perf_stop_server() {
  local i
  for ((i = ${#perf_pids[@]} - 1; i >= 0; i--)); do
    kill "${perf_pids[i]}" 2>/dev/null || true
    wait "${perf_pids[i]}" 2>/dev/null || true
  done
  perf_pids=()
}
