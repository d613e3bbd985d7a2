#!/bin/sh
# Runs every test: builds both builds, runs the host tests, then the win32
# tests under Wine with a virtual display and one persistent Wine server.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/build.sh"
build=${TOLVEX_BUILD:-$top/build}

ctest --test-dir "$build/host" --output-on-failure -j 2

# Short fuzzing runs of every fuzz target (clang, libFuzzer, sanitizers).
if [ -x "$top/tools/fuzz.sh" ]; then
    "$top/tools/fuzz.sh" short
fi

. "$top/tools/wine-env.sh"
wine_env "$build"
wine_session_start
# Wine's shell folder browser now and then drops a selection it was given
# while it is still filling its tree. Only the cases that drive it (ctest
# label "browser", see tolvex_test) get a second run, and a warning names
# each case that needed it, so one that passes every other time shows in the
# log; any other failure, intermittent or not, fails the run.
status=0
ctest --test-dir "$build/win32" --output-on-failure -LE browser || status=1
first_run="$build/win32/Testing/browser-first-run.log"
if ! ctest --test-dir "$build/win32" --output-on-failure -L browser --output-log "$first_run"; then
    ctest --test-dir "$build/win32" --output-on-failure --rerun-failed || status=1
    # The cases by name; the ctest test too, for a run that ended before
    # it could name them.
    sed -n -e 's/^.*\[  FAILED  \] \([A-Za-z0-9_]*\.[A-Za-z0-9_/]*\).*$/warning: \1 failed its first run/p' \
        -e 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*$/warning: \1 failed its first run/p' "$first_run" | sort -u
fi
exit "$status"
