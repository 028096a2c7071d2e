#!/usr/bin/env bash
# Installs what building, running and testing Kolmira need on Debian 12.
# Safe to repeat: when every package is already there it touches nothing.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config
  # the formatting and clang-tidy checks in scripts/test.sh
  clang-format clang-tidy
  libx11-dev libxft-dev libfontconfig-dev libxpm-dev libxtst-dev libxres-dev libpng-dev
  libx11-xcb-dev libxcb1-dev
  nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  # the results history: an SQLite database, or a PostgreSQL server (libpq;
  # the tests run a private PostgreSQL 15 of their own)
  libsqlite3-dev libpq-dev postgresql
  # run: the Japanese captions need a font that has katakana; Ume P Gothic
  # has the design face's metrics, IPAPGothic is the fallback
  fonts-horai-umefont fonts-ipafont-gothic
  # tests: the missing-glyph test runs on DejaVu Sans alone
  fonts-dejavu-core
  # tests and headless runs: a virtual screen, a window manager, inspection
  xvfb openbox xdotool x11-utils wmctrl xtrace imagemagick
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
  # the build's include check (cmake/check-includes.py), and the performance
  # scripts in perf/ that read the runners' JSON
  python3
)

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

# sudo resets the environment, so the setting goes through env.
echo "setup: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
