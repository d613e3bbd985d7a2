#!/bin/sh
# Runs every test: builds both builds, runs the host tests, then the win32
# tests under Wine with a virtual display and one persistent Wine server.
#
# Root is not needed. The Wine tests' mail servers listen on loopback port
# 25, which only root may bind; run by another user, the Wine part runs in
# a user and network namespace of its own (unshare), where that user is
# root of a loopback nobody else sees, and with a /tmp of its own, so that
# its Wine server folder (/tmp/.wine-0 there) is not root's.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVEX_BUILD:-$top/build}

# ctest, and then a failure for any test it skipped: every test here is one
# CI must run, and a skip (a missing build, a missing tool) shows as
# "Skipped" in ctest's list of tests that did not run, not as a failure.
run_ctest() {
    log=$(mktemp)
    { result=0; ctest "$@" || result=$?; echo "$result" >"$log.status"; } 2>&1 | tee "$log"
    result=$(cat "$log.status")
    skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log")
    rm -f "$log" "$log.status"
    for test in $skipped; do
        echo "test.sh: $test was skipped; every test must run" >&2
        result=1
    done
    return "$result"
}

wine_tests() {
    . "$top/tools/wine-env.sh"
    wine_env "$build"
    wine_session_start
    # Wine's shell folder browser now and then drops a selection it was given
    # while it is still filling its tree. Only the cases that drive it (ctest
    # label "browser", see tolvex_test) get a second run, and a warning names
    # each case that needed it, so one that passes every other time shows in
    # the log; any other failure, intermittent or not, fails the run.
    status=0
    run_ctest --test-dir "$build/win32" --output-on-failure -LE browser || status=1
    first_run="$build/win32/Testing/browser-first-run.log"
    if ! run_ctest --test-dir "$build/win32" --output-on-failure -L browser --output-log "$first_run"; then
        run_ctest --test-dir "$build/win32" --output-on-failure --rerun-failed || status=1
        # The cases by name; the ctest test too, for a run that ended before
        # it could name them.
        sed -n -e 's/^.*\[  FAILED  \] \([A-Za-z0-9_]*\.[A-Za-z0-9_/]*\).*$/warning: \1 failed its first run/p' \
            -e 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*$/warning: \1 failed its first run/p' "$first_run" | sort -u
    fi
    exit "$status"
}

# The Wine part alone, inside the namespace (below).
if [ "${1:-}" = --wine-namespace ]; then
    PATH=$PATH:/usr/sbin:/sbin
    ip link set lo up
    # A /tmp of its own, unless the tree lives there; and a display of its
    # own (a display outside is not reachable from here).
    case "$top/:$build/" in
    /tmp/*|*:/tmp/*) ;;
    *) mount -t tmpfs tmpfs /tmp ;;
    esac
    unset DISPLAY
    wine_tests
fi

"$top/tools/build.sh"

run_ctest --test-dir "$build/host" --output-on-failure -j 2

# Short fuzzing runs of every fuzz target (clang, libFuzzer, sanitizers).
if [ -x "$top/tools/fuzz.sh" ]; then
    "$top/tools/fuzz.sh" short
fi

if [ "$(id -u)" -eq 0 ]; then
    wine_tests
fi
if ! unshare --user --map-root-user --net --mount true 2>/dev/null; then
    echo "test.sh: the Wine tests need root, or a kernel that lets users make namespaces (unshare)" >&2
    exit 1
fi
exec unshare --user --map-root-user --net --mount sh "$0" --wine-namespace
