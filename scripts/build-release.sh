#!/usr/bin/env bash
# Builds the Release tree that scripts/run.sh runs and `cmake --install`
# installs from: the programs, the icon and the manual pages, without the
# tests and the benchmarks (which need packages only scripts/test.sh
# installs). Every target that `cmake --install TREE` copies from is built,
# so the install after it is whole.
#   build-release.sh [TREE]   default: build
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
tree="${1:-build}"
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DKOLMIRA_WERROR=OFF \
  -DKOLMIRA_TESTS=OFF -DKOLMIRA_BENCHMARKS=OFF
cmake --build "$tree" -j"$(nproc)"
