#!/usr/bin/env bash
# Checks the formatting of every C++ file (.clang-format), then builds and
# runs every test twice: an optimised build with warnings as errors
# (build/test) and one under AddressSanitizer and UBSan (build/asan), and
# runs clang-tidy (.clang-tidy's checks) over src with build/test's commands.
# The X11 tests start their own Xvfb, so no display is needed.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup-debian.sh test

jobs="$(nproc)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
run_tree() {
  local tree="$1"
  shift
  echo "=== ${tree}: configure and build"
  if ! cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLMIRA_WERROR=ON "$@" ||
    ! cmake --build "$tree" -j"$jobs"; then
    failed+=("${tree} (build)")
    return
  fi
  echo "=== ${tree}: tests"
  if ! ctest --test-dir "$tree" --output-on-failure --no-tests=error -j"$jobs"; then
    failed+=("${tree} (tests)")
  fi
}

# clang-format names each file and line that differs from the style.
echo "=== format"
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror; then
  failed+=("format")
fi

run_tree build/test
echo "=== clang-tidy"
if ! scripts/clang-tidy.sh build/test; then
  failed+=("clang-tidy")
fi
run_tree build/asan -DKOLMIRA_SANITIZE=ON

if ((${#failed[@]} > 0)); then
  echo "test: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "test: all passed in build/test and build/asan"
