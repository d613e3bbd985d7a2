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

# Each phase's time, printed at the end: "name seconds" lines in $phase_log,
# which the Wine part (run in a namespace of its own) appends to as well.
phase_log=${TOLVEX_PHASE_LOG:-$(mktemp)}
export TOLVEX_PHASE_LOG=$phase_log
phase() {  # NAME COMMAND...: runs COMMAND, notes its time, keeps its status
    phase_name=$1
    shift
    phase_start=$(date +%s)
    phase_status=0
    "$@" || phase_status=$?
    echo "$phase_name $(($(date +%s) - phase_start))" >>"$phase_log"
    return "$phase_status"
}
phase_times() {  # [WALL]: the whole run's time, when known (phases overlap)
    echo "test.sh: phase times (seconds; build-host, then each lane's host tests and fuzzing, run beside wine):"
    awk '{ printf "  %-12s %5d\n", $1, $2 }' "$phase_log"
    [ -z "${1:-}" ] || printf "  %-12s %5d\n" "whole run" "$1"
    rm -f "$phase_log"
}

wine_tests() {
    . "$top/tools/wine-env.sh"
    wine_env "$build"
    # No window manager runs on the test displays, and for a managed window
    # Wine waits 2 s for one at every hide; a recipient's desktop never
    # costs that, so the tests' windows are unmanaged. The screenshot
    # scripts share the prefix and set what they need themselves.
    unmanaged="wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1"
    wine_session_start
    # Two desktops: the programs that show windows take turns on them
    # (tools/wine-run), and the programs that show none run beside them.
    wine_desktop_start 1 "$unmanaged"
    eval "$unmanaged"
    wine_desktops_wait
    export TOLVEX_WINE_DESKTOPS=2
    # Wine's shell folder browser now and then drops a selection it was given
    # while it is still filling its tree. Only the cases that drive it (ctest
    # label "browser", see tolvex_test) get a second run, and a warning names
    # each case that needed it, so one that passes every other time shows in
    # the log; any other failure, intermittent or not, fails the run.
    status=0
    run_ctest --test-dir "$build/win32" --output-on-failure -j 4 -LE browser || status=1
    first_run="$build/win32/Testing/browser-first-run.log"
    if ! run_ctest --test-dir "$build/win32" --output-on-failure -j 2 -L browser \
            --output-log "$first_run"; then
        run_ctest --test-dir "$build/win32" --output-on-failure --rerun-failed || status=1
        # The cases by name; the ctest test too, for a run that ended before
        # it could name them.
        sed -n -e 's/^.*\[  FAILED  \] \([A-Za-z0-9_]*\.[A-Za-z0-9_/]*\).*$/warning: \1 failed its first run/p' \
            -e 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*$/warning: \1 failed its first run/p' "$first_run" | sort -u
    fi
    exit "$status"
}


# The Wine part alone, as root or inside the namespace (below).
if [ "${1:-}" = --wine ]; then
    wine_tests
fi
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

run_start=$(date +%s)
# The win32 build first, with the two host tools its tests call (seatool,
# seamaker); the rest of the host build is compiled beside the Wine tests,
# which spend most of their time waiting for windows.
build_failed() { phase_times "$(($(date +%s) - run_start))"; exit 1; }
phase build-win32 "$top/tools/build.sh" win32 || build_failed
phase build-tools "$top/tools/build.sh" host seatool seamaker_cli || build_failed

# Every phase runs whatever failed before it, so one run shows every
# failure; the run fails if any did. Beside the Wine tests: the rest of the
# host build, then the host tests and the fuzzing in two lanes, one per
# core: the longest test program in one, the other host tests in the
# other, and each lane then takes the next fuzz target from one queue (a
# fixed time per target) until none is left; their output follows the Wine
# tests'.
status=0
side_log=$(mktemp)
(
    side_status=0
    if phase build-host "$top/tools/build.sh" host; then
        # The fuzzers' seeds are made beside the host tests (one process,
        # mostly waiting on the tools that make them).
        seeds_log=$(mktemp)
        queue=$(mktemp)
        cp "$build/host/tests/fuzz/targets.txt" "$queue"
        (
            "$top/tools/fuzz.sh" seeds >"$seeds_log" 2>&1 && echo 0 >"$queue.seeds" || echo 1 >"$queue.seeds"
        ) &
        next_target() {  # takes the queue's first line, under its lock
            flock "$queue.lock" sh -c 'head -n 1 "$1" && sed -i 1d "$1"' - "$queue"
        }
        fuzz_from_queue() {  # each target left in the queue, one at a time
            queue_status=0
            while target=$(next_target) && [ -n "$target" ]; do
                FUZZ_JOBS=1 "$top/tools/fuzz.sh" short --seeds-made "$target" || queue_status=1
            done
            return "$queue_status"
        }
        lane() {  # NUMBER CTEST-ARGS...: those host tests, then fuzz targets
            lane_status=0
            number=$1
            shift
            phase "host-$number" run_ctest --test-dir "$build/host" --output-on-failure "$@" || lane_status=1
            while [ ! -s "$queue.seeds" ]; do sleep 1; done
            [ "$(cat "$queue.seeds")" = 0 ] || return 1
            phase "fuzz-$number" fuzz_from_queue || lane_status=1
            return "$lane_status"
        }
        # The longest: the host test with the highest cost (tolvex_test's SECONDS).
        longest=$(ctest --test-dir "$build/host" --show-only=json-v1 | /usr/bin/python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
cost = lambda t: max([p["value"] for p in t.get("properties", []) if p["name"] == "COST"] or [0])
print(max(tests, key=cost)["name"])')
        lane 1 -R "^$longest\$" >"$queue.lane1" 2>&1 &
        first=$!
        lane 2 -E "^$longest\$" >"$queue.lane2" 2>&1 &
        second=$!
        wait "$first" || side_status=1
        wait "$second" || side_status=1
        cat "$queue.lane1" "$queue.lane2"
        if [ "$(cat "$queue.seeds")" != 0 ]; then
            cat "$seeds_log"
            echo "test.sh: the fuzzers' seeds could not be made" >&2
            side_status=1
        fi
        rm -f "$seeds_log" "$queue" "$queue.lock" "$queue.seeds" "$queue.lane1" "$queue.lane2"
    else
        side_status=1
    fi
    exit "$side_status"
) >"$side_log" 2>&1 &
side=$!

if [ "$(id -u)" -eq 0 ]; then
    phase wine sh "$0" --wine || status=1
elif unshare --user --map-root-user --net --mount true 2>/dev/null; then
    phase wine unshare --user --map-root-user --net --mount sh "$0" --wine-namespace || status=1
else
    echo "test.sh: the Wine tests need root, or a kernel that lets users make namespaces (unshare)" >&2
    status=1
fi
wait "$side" || status=1
echo "test.sh: host build, host tests and fuzzing (run beside the Wine tests):"
cat "$side_log"
rm -f "$side_log"
phase_times "$(($(date +%s) - run_start))"
exit "$status"
