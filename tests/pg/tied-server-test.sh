#!/usr/bin/env bash
# A server started tied to a holder (private-postgres.sh start DIR LOCK)
# outlives neither the holder's SIGKILL nor its normal exit: the watcher
# stops it and removes DIR and LOCK. A timed-out test is killed so, and must
# leave no server behind.
set -euo pipefail
script="$(dirname "$(realpath "${BASH_SOURCE[0]}")")/private-postgres.sh"
base="/tmp/kolmira-pg-tied-$$"
failed=0
# Bounds against a hang, not speed goals: two starts and two stops must fit
# the test's ctest TIMEOUT (tests/CMakeLists.txt).
start_bound=150
stop_bound=120

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, false after SECONDS.
source "$(dirname "$script")/../../scripts/xserver.sh"
started_or_gone() { [[ -e "$1" ]] || ! kill -0 "$2" 2>/dev/null; }
gone() { [[ ! -e "$1" && ! -e "$1.lock" ]] && ! pgrep -f "postgres -D $1/data" >/dev/null; }

for ending in kill exit; do
  dir="$base-$ending"
  # Outside DIR: in the exit case the watcher may remove DIR before the
  # marker is seen.
  started="$dir.started"
  # The holder takes the lock on descriptor 9, which the script must not
  # inherit (9>&-), as a test process's lock is close-on-exec.
  (
    exec 9>"$dir.lock"
    flock 9
    "$script" start "$dir" "$dir.lock" 9>&- >/dev/null
    touch "$started"
    [[ "$ending" == exit ]] || exec sleep 600
  ) &
  holder=$!
  # The start ends either way, as initdb and pg_ctl --wait do: on a busy
  # machine that takes a minute and more, so the wait is for the start's
  # own end (the holder leaves early when it fails), bounded only against a
  # hang.
  wait_for "$start_bound" started_or_gone "$started" "$holder" || true
  if [[ ! -e "$started" ]]; then
    echo "FAIL ($ending): the server did not start"
    failed=1
    kill -9 "$holder" 2>/dev/null || true
    continue
  fi
  rm -f "$started"
  if [[ "$ending" == kill ]]; then
    pgrep -f "postgres -D $dir/data" >/dev/null || { echo "FAIL (kill): no server ran"; failed=1; }
    kill -9 "$holder"
  fi
  wait "$holder" 2>/dev/null || true
  # The watcher's stop is pg_ctl's fast shutdown, bounded by its own
  # --timeout=60, after the watcher has noticed the lock is free.
  if wait_for "$stop_bound" gone "$dir"; then
    echo "ok ($ending): the server stopped, $dir and its lock removed"
  else
    echo "FAIL ($ending): the server outlived its holder"
    failed=1
    "$script" stop "$dir" || true
    rm -f "$dir.lock"
  fi
done
exit "$failed"
