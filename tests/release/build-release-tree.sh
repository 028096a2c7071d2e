#!/usr/bin/env bash
# Builds TREE exactly as scripts/run.sh builds the tree a user installs
# from (scripts/build-release.sh), and fails when the compiler warned: the
# Release build is the one a newcomer watches scroll by, and -O3 is where
# GCC's flow warnings arise that the test trees' -O2 never shows.
#   build-release-tree.sh SOURCE TREE
set -uo pipefail
source="$1"
tree="$2"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

"$source/scripts/build-release.sh" "$tree" >"$log" 2>&1
status=$?
if ((status != 0)); then
  cat "$log"
  echo "build-release-tree: scripts/build-release.sh exited with $status" >&2
  exit 1
fi
if grep -q 'warning:' "$log"; then
  grep -B2 -A12 'warning:' "$log"
  echo "build-release-tree: the Release build warned ($(grep -c 'warning:' "$log") warnings)" >&2
  exit 1
fi
echo "build-release-tree: $tree built without a warning"
