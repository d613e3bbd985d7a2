#!/bin/sh
# Fuzzing: builds the libFuzzer targets (clang, ASan and UBSan) in
# $TOLVEX_BUILD/fuzz (default build/fuzz), seeds them from the test archives
# (tests/fixtures/make_fixtures.py) and SEAs made from them, and runs each
# target (one per tests/fuzz/fuzz_*.cpp).
#   tools/fuzz.sh short   about 20 s per target (part of tools/test.sh)
#   tools/fuzz.sh long    10 minutes per target
# FUZZ_SECONDS overrides the time per target. New inputs found are kept in
# $TOLVEX_BUILD/fuzz/corpus and reused by the next run; a crash, leak or
# timeout stops the script with the target's log and a reproducer file.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
    short) seconds=${FUZZ_SECONDS:-20} ;;
    long) seconds=${FUZZ_SECONDS:-600} ;;
    *) echo "usage: tools/fuzz.sh short|long" >&2; exit 2 ;;
esac
"$top/tools/setup.sh"

build=${TOLVEX_BUILD:-$top/build}/fuzz
flags=-fsanitize=fuzzer-no-link
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DTOLVEX_FUZZ=ON -DTOLVEX_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS=$flags -DCMAKE_CXX_FLAGS=$flags >/dev/null
targets=$(cat "$build/tests/fuzz/targets.txt")
cmake --build "$build" -j "${JOBS:-2}" --target $targets seamaker_cli seatool fixtures >/dev/null
fixtures=$build/fixtures

# ---- Seeds -------------------------------------------------------------------------
seeds=$build/seeds
rm -rf "$seeds"
for target in $targets; do
    mkdir -p "$seeds/$target"
done
# Small archives only: libFuzzer's input size follows the largest seed.
find "$fixtures" -maxdepth 1 -name '*.zip' -type f -size -16k -exec cp {} "$seeds/fuzz_zip/" \;
head -c 1024 /dev/zero > "$build/stub.bin"
for zip in stored encrypted stream; do
    "$build/tools/seamaker/seamaker" --stub "$build/stub.bin" --archive "$fixtures/infozip_small_$zip.zip" \
        --out "$seeds/fuzz_settings/$zip.sea" --title "Fuzz seed" --create-path
    cp "$seeds/fuzz_settings/$zip.sea" "$seeds/fuzz_zip/"
done
# QVX5 archives of the small trees, made by seatool, one with OEM names and
# a comment, and a SEA of one.
seatool=$build/tools/seatool/seatool
"$seatool" qvx5 create "$seeds/fuzz_qvx5/sample.qvx" "$fixtures/sample"
"$seatool" qvx5 create --oem-names --comment "Fuzz seed" "$seeds/fuzz_qvx5/three.qvx" "$fixtures/three"
"$seatool" qvx5 create "$seeds/fuzz_qvx5/files.qvx" "$fixtures/sample/hello.txt" "$fixtures/sample/docs"
"$build/tools/seamaker/seamaker" --stub "$build/stub.bin" --archive "$seeds/fuzz_qvx5/three.qvx" \
    --out "$seeds/fuzz_qvx5/three.sea" --title "Fuzz seed" --create-path
# Compressed and encrypted archives (the walk answers "secret"); the raw
# streams of one-file archives seed the decoders: a lone file's fork is the
# archive's last bytes, its compressed size at offset 138 (docs/qvx5.md).
for method in 13 15; do
    "$seatool" qvx5 create --method $method "$seeds/fuzz_qvx5/sample$method.qvx" "$fixtures/sample"
    "$seatool" qvx5 create --method $method --password secret "$seeds/fuzz_qvx5/secret$method.qvx" \
        "$fixtures/sample"
    target=$([ $method = 13 ] && echo fuzz_isp || echo fuzz_quorvel)
    n=0
    for file in $(find "$fixtures/sample" "$fixtures/three" -type f -size -8k | LC_ALL=C sort); do
        "$seatool" qvx5 create --method $method "$build/one.qvx" "$file"
        /usr/bin/python3 -c '
import struct, sys
a = open(sys.argv[1], "rb").read()
size = struct.unpack(">I", a[138:142])[0]
open(sys.argv[2], "wb").write(a[len(a) - size:])' "$build/one.qvx" "$seeds/$target/seed$n"
        n=$((n + 1))
    done
done
rm -f "$build/one.qvx"
for n in 1 2 3; do
    head -c $((n * 300)) /dev/urandom >"$seeds/fuzz_qvx5_decrypt/seed$n"
done
/usr/bin/python3 - "$fixtures/tree" "$seeds/fuzz_deflate" <<'PY'
import os, sys, zlib
tree, out = sys.argv[1], sys.argv[2]
n = 0
for root, _, files in os.walk(tree):
    for name in sorted(files):
        data = open(os.path.join(root, name), 'rb').read()[:6000]
        for level, strategy in ((0, 0), (1, 0), (6, 0), (9, 0), (6, zlib.Z_FIXED), (6, zlib.Z_HUFFMAN_ONLY)):
            c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
            open(os.path.join(out, 'seed%03d' % n), 'wb').write(c.compress(data) + c.flush())
            n += 1
PY

# ---- Runs ----------------------------------------------------------------------------
mkdir -p "$build/logs" "$build/artifacts"
for target in $targets; do
    corpus=$build/corpus/$target
    mkdir -p "$corpus"
    log=$build/logs/$target.log
    # The ZIP target extracts below TMPDIR: keep that in the build tree.
    rm -rf "$build/tmp" && mkdir -p "$build/tmp"
    if (cd "$build/artifacts" && TMPDIR="$build/tmp" "$build/tests/fuzz/$target" -max_total_time="$seconds" \
            -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" "$seeds/$target") >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz: $target clean: $runs runs in ${seconds}s, corpus $(ls "$corpus" | wc -l) inputs"
    else
        tail -n 40 "$log" >&2
        echo "fuzz: $target FAILED (log $log, reproducer in $build/artifacts)" >&2
        exit 1
    fi
done
rm -rf "$build/tmp"
