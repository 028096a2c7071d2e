#!/usr/bin/env bash
# Makes the verification's references again (res/verify/*.png): runs
# `kolmira-bench --verify-only --save-pictures` on a private Xvfb at depth
# 24 with no window manager, whose software renderer draws by the X
# protocol's rules, and copies the four pictures it read back into
# res/verify. Rebuild afterwards: the references are compiled in. The unit
# test VerificationReferences holds them to what the workload draws.
#
# Usage: scripts/make-references.sh [BUILD_DIR]   (default: build, built)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build}"
bench="$build/src/kolmira-bench"
[[ -x "$bench" ]] || { echo "${0##*/}: build $bench first" >&2; exit 1; }
work="$(mktemp -d)"
# shellcheck source=xserver.sh
source scripts/xserver.sh
trap 'xserver_stop; rm -rf "$work"' EXIT
xserver_screen=1280x1024x24
xserver_start "$work" || exit 1

status=0
"$bench" --verify-only --save-pictures --pictures "$work" >"$work/report.txt" || status=$?
# 4: the pictures differ from the references compiled in, as when remaking them.
if ((status != 0 && status != 4)); then
  cat "$work/report.txt" >&2
  echo "${0##*/}: kolmira-bench failed with status $status" >&2
  exit 1
fi
for point in ellipses rectangles fan1 fan2; do
  cp "$work/kolmira-verify-$point.png" "res/verify/$point.png"
done
cat "$work/report.txt"
echo "res/verify/ made again; rebuild to compile the references in"
