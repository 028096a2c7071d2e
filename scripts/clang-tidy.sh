#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy's checks) over every source file of src, a few
# files per process and one process per CPU, with the compile commands of a
# configured build tree (build/test by default; its generated sources must be
# built). Each finding is printed with its file and line; any finding, or a
# file that does not compile, fails the script.
#
# Usage: scripts/clang-tidy.sh [BUILD_DIR]
#   JOBS  processes at a time (default: one per CPU)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build/test}"
commands="$build/compile_commands.json"
if [[ ! -f "$commands" ]]; then
  echo "clang-tidy: $commands is missing: configure $build first" >&2
  exit 2
fi
command -v clang-tidy >/dev/null || {
  echo "clang-tidy: clang-tidy is not installed (Debian package clang-tidy)" >&2
  exit 2
}

# The files of src the build compiles, once each (a file may be in two targets).
mapfile -d '' files < <(python3 - "$commands" "$PWD/src/" <<'EOF'
import json, os, sys
entries = json.load(open(sys.argv[1]))
paths = {os.path.normpath(os.path.join(e["directory"], e["file"])) for e in entries}
for path in sorted(p for p in paths if p.startswith(sys.argv[2])):
    sys.stdout.write(path + "\0")
EOF
)
if ((${#files[@]} == 0)); then
  echo "clang-tidy: $commands names no file of src" >&2
  exit 2
fi

echo "=== clang-tidy: ${#files[@]} files of src"
# clang-tidy counts the warnings it suppressed (system headers, disabled
# checks) on standard error; the findings go to standard output. GCC's own
# options that clang does not know (-Wno-restrict, src/CMakeLists.txt) are
# not findings.
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -n 4 -P "${JOBS:-$(nproc)}" clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
    --extra-arg=-Wno-unknown-warning-option \
    2> >(grep -Ev '^[0-9]+ (warning|error)s? (and [0-9]+ (warning|error)s? )?(generated|treated as errors)\.$' >&2) ||
  status=$?
if ((status != 0)); then
  echo "clang-tidy: FAILED: fix the findings above (or, for a check that is wrong here, turn it off in .clang-tidy with its reason)" >&2
  exit 1
fi
echo "clang-tidy: no finding"
