#!/usr/bin/env bash
# Times appending a series of 100 runs to each store (kolmira-store-append):
# an SQLite file, and a database on a private PostgreSQL server started for
# the run (tests/pg/private-postgres.sh: a Unix socket, fsync on) and
# removed after.
#
#   perf/store-append.sh [BUILD_DIR] [-- kolmira-store-append options]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/test}"
[[ $# -gt 0 ]] && shift
[[ "${1:-}" == "--" ]] && shift
server="/tmp/kolmira-pg-perf-$$"
trap '"$root/tests/pg/private-postgres.sh" stop "$server"' EXIT
"$root/tests/pg/private-postgres.sh" start "$server" >/dev/null
password="$(cat "$server/password")"
target="postgresql://kolmira:${password}@/postgres?host=${server//\//%2F}"
"$build/src/kolmira-bench" history migrate --history "$target"
"$build/perf/kolmira-store-append" --target "$target" "$@"
