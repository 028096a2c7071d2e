#!/usr/bin/env bash
# A private PostgreSQL 15 for the tests: `start DIR` makes a cluster in
# DIR/data and starts it listening on a Unix socket in DIR alone (no TCP:
# listen_addresses is empty); `stop DIR` stops it and removes DIR. No system
# cluster is touched. `crash DIR` stops it at once, as a power cut would
# (no checkpoint, clients cut off), and `restart DIR` starts it again on
# the same data, which it recovers from its log.
#
# PostgreSQL refuses to run as root, and the tests run as root: then the
# cluster belongs to the unprivileged user kolmira-pg, made here when
# missing. Its superuser is "kolmira", whose random password is in
# DIR/password (readable by the caller only), and every connection, local
# ones included, must give it (scram-sha-256), so a test of a wrong
# password meets a real check.
#
# `start DIR LOCK` ties the server to the caller's life: the caller holds an
# exclusive flock(2) on the file LOCK before it starts the server and until
# it exits, and a watcher started here waits for that lock, then stops the
# server and removes DIR and LOCK. So a test killed by a timeout, which
# never reaches its own stop, leaves no server running.
set -euo pipefail

usage() {
  echo "usage: private-postgres.sh start DIR [LOCK] | stop|crash|restart DIR" >&2
  exit 2
}
[[ $# == 2 || ($# == 3 && ($1 == start || $1 == watch)) ]] || usage
action="$1"
dir="$2"
lock="${3:-}"
self="$(realpath "${BASH_SOURCE[0]}")"
bin="$(pg_config --bindir 2>/dev/null || true)"
[[ -x "$bin/initdb" ]] || bin=/usr/lib/postgresql/15/bin
owner=kolmira-pg

as_owner() {
  if ((EUID == 0)); then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

start() {
  # What a run that was killed left behind goes first.
  [[ ! -e "$dir" ]] || stop
  # The socket's path must fit sockaddr_un (107 bytes).
  if ((${#dir} > 80)); then
    echo "private-postgres: $dir is too long a path for the server's socket" >&2
    exit 1
  fi
  if ((EUID == 0)) && ! id -u "$owner" >/dev/null 2>&1; then
    # Two fixtures starting at once may both find the user missing.
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
      "$owner" 2>/dev/null || id -u "$owner" >/dev/null
  fi
  mkdir -p -m 0700 "$dir"
  head -c 18 /dev/urandom | base64 | tr '+/' 'xy' >"$dir/password"
  chmod 0600 "$dir/password"
  mkdir -m 0700 "$dir/data"
  cp "$dir/password" "$dir/.pwfile"
  if ((EUID == 0)); then
    chown "$owner" "$dir" "$dir/data" "$dir/.pwfile"
    # The caller's password file stays the caller's.
    chown root "$dir/password"
  fi
  if ! as_owner "$bin/initdb" --pgdata="$dir/data" --username=kolmira --pwfile="$dir/.pwfile" \
    --auth=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    exit 1
  fi
  rm -f "$dir/.pwfile"
  cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir'
max_connections = 200
CONF
  if ! as_owner "$bin/pg_ctl" --pgdata="$dir/data" --log="$dir/data/server.log" --wait \
    --timeout=60 start >/dev/null; then
    cat "$dir/data/server.log" >&2 || true
    exit 1
  fi
  if [[ -n "$lock" ]]; then
    # Its own session, so that a signal to the caller's process group does
    # not reach it; no descriptor of the caller's, so that it holds nothing
    # the caller's exit should release.
    setsid "$self" watch "$dir" "$lock" </dev/null >/dev/null 2>&1 &
  fi
  echo "private-postgres: running on host=$dir user=kolmira (password in $dir/password)"
}

# Waits until nobody holds LOCK, then stops the server.
watch() {
  flock "$lock" true
  stop
  rm -f "$lock"
}

stop() {
  if [[ -f "$dir/data/postmaster.pid" ]]; then
    as_owner "$bin/pg_ctl" --pgdata="$dir/data" --mode=fast --wait --timeout=60 stop >/dev/null ||
      true
  fi
  rm -rf "$dir"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  watch) watch ;;
  crash) as_owner "$bin/pg_ctl" --pgdata="$dir/data" --mode=immediate --wait stop >/dev/null ;;
  restart)
    as_owner "$bin/pg_ctl" --pgdata="$dir/data" --log="$dir/data/server.log" --wait \
      --timeout=60 start >/dev/null
    ;;
  *) usage ;;
esac
