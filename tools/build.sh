#!/bin/sh
# Builds everything: the host build (portable libraries, tools, tests) in
# build/host and the win32 build (the real programs and their tests) in
# build/win32. Installs what is missing first.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh"

jobs=${JOBS:-2}
cmake -S "$top" -B "$top/build/host" -DTOLVEX_SANITIZE=ON >/dev/null
cmake --build "$top/build/host" -j "$jobs"
cmake -S "$top" -B "$top/build/win32" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$top/build/win32" -j "$jobs"
