#!/usr/bin/env bash
# Photographs a sample history page in headless Chromium: three machine
# keys of 40 synthetic series each (kolmira-page), the top of the page.
#   perf/page/screenshot.sh build/perf/perf/kolmira-page docs/history-page.png
set -euo pipefail
program="$1"
out="$2"
dir="$(mktemp -d "${TMPDIR:-/tmp}/kolmira-page.XXXXXX")"
trap 'rm -rf "$dir"' EXIT
"$program" --machines 3 --series 40 --out "$dir/page.html"
# --no-sandbox: Chromium's sandbox refuses to start as root.
timeout 60 chromium --headless --no-sandbox --disable-gpu --no-first-run \
  --user-data-dir="$dir/profile" --window-size=1100,1900 --hide-scrollbars \
  --screenshot="$dir/shot.png" "file://$dir/page.html" 2>/dev/null
cp "$dir/shot.png" "$out"
echo "wrote $out"
