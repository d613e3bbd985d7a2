#!/bin/sh
# Builds everything: the host build (portable libraries, tools, tests and
# fuzz targets) in build/host and the win32 build (the real programs and
# their tests) in build/win32. Installs what is missing first. TOLVEX_BUILD
# moves the build tree elsewhere (several checkouts or builds side by side).
#
#   tools/build.sh                      both builds
#   tools/build.sh win32|host [TARGET...]  one build, or only the targets named
#
# The host build is compiled by clang with AddressSanitizer, UBSan and the
# fuzzer's coverage hooks: one build serves the tests and tools/fuzz.sh, and
# clang compiles it in about half the time GCC takes with the sanitizers.
# GCC still compiles every portable file, for the win32 build. The test
# archives, the same for both, are made once, in $build/fixtures.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh"

jobs=${JOBS:-2}
build=${TOLVEX_BUILD:-$top/build}

# A tree configured with another compiler than the one asked for (a host
# build of GCC, from before) starts afresh: CMake cannot switch a tree's
# compiler in place.
fresh_tree() {  # TREE COMPILER
    if [ -f "$1/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*$2\$" "$1/CMakeCache.txt"; then
        echo "build: $1 was configured with another compiler; configuring it afresh" >&2
        rm -rf "$1"
    fi
}

# Line tables are all the sanitizers' reports need (file and line of each
# frame); full debug information made every file slower to compile.
configure_host() {
    fresh_tree "$build/host" clang++
    flags=-fsanitize=fuzzer-no-link
    optimise="-O2 -gline-tables-only -DNDEBUG"
    CC=clang CXX=clang++ cmake -S "$top" -B "$build/host" -DTOLVEX_SANITIZE=ON -DTOLVEX_FUZZ=ON \
        -DCMAKE_C_FLAGS=$flags -DCMAKE_CXX_FLAGS=$flags -DCMAKE_C_FLAGS_RELWITHDEBINFO="$optimise" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$optimise" -DTOLVEX_FIXTURES="$build/fixtures" >/dev/null
}

configure_win32() {
    cmake -S "$top" -B "$build/win32" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw32.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DTOLVEX_FIXTURES="$build/fixtures" >/dev/null
}

build_tree() {  # TREE [TARGET...]
    tree=$1
    shift
    "configure_$tree"
    if [ $# -gt 0 ]; then
        cmake --build "$build/$tree" -j "$jobs" --target "$@"
    else
        cmake --build "$build/$tree" -j "$jobs"
    fi
}

case "${1:-}" in
    "") build_tree host && build_tree win32 ;;
    host|win32) build_tree "$@" ;;
    *) echo "usage: tools/build.sh [win32|host [TARGET...]]" >&2; exit 2 ;;
esac
