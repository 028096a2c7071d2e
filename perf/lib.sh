# Shared by the perf scripts (sourced, not run): the build, a private Xvfb
# with or without openbox, and cleaning up after them.
#
# Callers set `build` (the build tree) and may set `skip_build=1` (and
# `perf_tests=ON` for a tree with the tests' programs); they call
# perf_build TARGET..., perf_start_server [wm], and perf_stop_server.

perf_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo_dir="$(dirname "$perf_dir")"
# shellcheck source=../scripts/xserver.sh
source "$repo_dir/scripts/xserver.sh"
perf_work="$(mktemp -d)"
# The series a measurement takes go to a store of its own, removed with the
# rest: hundreds of them would bury the user's history.
export XDG_DATA_HOME="$perf_work/data"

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
perf_wait_for() { wait_for "$@"; }

# Configures the build tree for an optimised build and builds the targets.
perf_build() {
  if [[ "${skip_build:-0}" == 1 ]]; then return 0; fi
  cmake -S "$repo_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOLMIRA_WERROR=OFF \
    -DKOLMIRA_TESTS="${perf_tests:-OFF}" >"$perf_work/cmake.log" 2>&1 ||
    perf_fail "cmake failed"
  cmake --build "$build" -j"$(nproc)" --target "$@" >>"$perf_work/cmake.log" 2>&1 ||
    perf_fail "the build failed"
}

# perf_start_server [wm]: a private Xvfb (scripts/xserver.sh; perf_depth
# bits per pixel, default 24), exported as DISPLAY; with "wm", openbox
# manages it once this returns.
perf_start_server() {
  xserver_screen="1280x1024x${perf_depth:-24}"
  xserver_start "$perf_work" "${1:-}" || perf_fail "no private X server"
}

perf_stop_server() { xserver_stop; }
