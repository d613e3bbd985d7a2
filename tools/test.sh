#!/bin/sh
# Runs every test: builds both builds, runs the host tests, then the win32
# tests under Wine with a virtual display and one persistent Wine server.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/build.sh"

ctest --test-dir "$top/build/host" --output-on-failure -j 2

. "$top/tools/wine-session.sh"
wine_session_start
trap wine_session_stop EXIT INT TERM
ctest --test-dir "$top/build/win32" --output-on-failure
