#!/usr/bin/env bash
# Installs the Debian 12 packages Kolmira needs, without recommends:
#   setup-debian.sh run    building and running the benchmark (scripts/run.sh)
#   setup-debian.sh test   that, and every tool the tests use (scripts/test.sh)
# Safe to repeat: when every package is already there it touches nothing.
#
# No service is started by the install: while apt-get runs, a policy-rc.d
# of ours (the mechanism Debian's maintainer scripts ask before they start
# a service) refuses every start, unless the machine has one of its own.
# The packages that would start one here are postgresql (its "main"
# cluster; the tests run private servers of their own) and dbus (the system
# bus, pulled in by the desktops the tests start).
set -euo pipefail

usage() {
  echo "usage: setup-debian.sh run|test" >&2
  exit 2
}
(($# == 1)) || usage

run_packages=(
  # build; python3 runs the build's include check (cmake/check-includes.py)
  build-essential cmake pkg-config python3
  libx11-dev libxft-dev libfontconfig-dev libxpm-dev libxtst-dev libxres-dev libpng-dev
  libx11-xcb-dev libxcb1-dev nlohmann-json3-dev libcli11-dev
  # the results history: an SQLite database, or a PostgreSQL server (libpq)
  libsqlite3-dev libpq-dev
  # the Japanese captions need a font that has katakana; Ume P Gothic has
  # the design face's metrics, IPAPGothic is the fallback
  fonts-horai-umefont fonts-ipafont-gothic
  # the headless run: a virtual screen, a window manager, and what run.sh
  # finds, checks and photographs the window with
  xvfb openbox xdotool x11-utils wmctrl imagemagick
)

test_packages=(
  # the formatting and clang-tidy checks (git lists the files to format)
  clang-format clang-tidy git
  libgtest-dev libgmock-dev libbenchmark-dev
  # the history's PostgreSQL tests run a private PostgreSQL 15 of their own
  postgresql
  # the missing-glyph test runs on DejaVu Sans alone
  fonts-dejavu-core
  # the request stream tests
  xtrace
  # the install test: the desktop entry and the manual pages are checked
  desktop-file-utils groff-base
  # the compare test renders its SVG
  librsvg2-bin
  # the history page's test opens it in a real browser, headless
  chromium
  # the tests' other desktops: metacity, twm, weston with its Xwayland, and
  # kwin_x11 and mutter, each on a session bus of its own (dbus-run-session)
  metacity twm weston xwayland kwin-x11 mutter dbus-daemon
  # the Debian package: cpack finds the programs with file and their
  # libraries' packages with dpkg-shlibdeps (dpkg-dev); its test lints it
  file dpkg-dev lintian
)

case "$1" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) usage ;;
esac

missing=()
for package in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#packages[@]} packages are installed"
  exit 0
fi

as_root=()
if [[ "$(id -u)" -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: need root (or sudo) to install: ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi

policy=/usr/sbin/policy-rc.d
if [[ ! -e "$policy" ]]; then
  # Exit status 101: "action forbidden by policy".
  "${as_root[@]}" sh -c "printf '#!/bin/sh\nexit 101\n' > $policy && chmod 755 $policy"
  trap '"${as_root[@]}" rm -f "$policy"' EXIT
fi

# sudo resets the environment, so the setting goes through env.
echo "setup: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}"
