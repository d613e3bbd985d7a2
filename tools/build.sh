#!/bin/sh
# Builds everything: the host build (portable libraries, tools, tests) in
# build/host and the win32 build (the real programs and their tests) in
# build/win32. Installs what is missing first. TOLVEX_BUILD moves the build
# tree elsewhere (several checkouts or builds side by side).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh"

jobs=${JOBS:-2}
build=${TOLVEX_BUILD:-$top/build}
cmake -S "$top" -B "$build/host" -DTOLVEX_SANITIZE=ON >/dev/null
cmake --build "$build/host" -j "$jobs"
cmake -S "$top" -B "$build/win32" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$build/win32" -j "$jobs"
