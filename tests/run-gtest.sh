#!/bin/sh
# Runs a GoogleTest program (its path and arguments) for ctest, and fails it
# when its process ended before GoogleTest wrote its summary, whatever the
# exit status: code under test that calls exit or _exit, even with 0, must
# not pass for a test that ran to the end.
#
# GoogleTest makes the file named by TEST_PREMATURE_EXIT_FILE when it starts
# and removes it after the summary; the file is made here first, so a
# program that never reaches GoogleTest fails too.
marker="$(mktemp "${TMPDIR:-/tmp}/kolmira-gtest.XXXXXX")" || exit 1
TEST_PREMATURE_EXIT_FILE="$marker" "$@"
status=$?
if [ -e "$marker" ]; then
  rm -f "$marker"
  echo "run-gtest.sh: $1 ended (status $status) before GoogleTest's summary:" \
    "a test left the process early" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
