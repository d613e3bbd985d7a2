#!/bin/sh
# Runs the speed benchmarks: configures an optimized host build without
# sanitizers in <build>/bench (TOLVEX_BUILD moves <build>, as for
# tools/build.sh) with the benchmarks switched on, builds them and runs every
# benchmark program found there. Each prints its ratio against a peer
# measured in the same run. Then the cases that need whole programs:
#  - many files: the system's /usr/include zipped, extracted by seatool and
#    by unzip -q;
#  - one ZIP64 entry of 5 GiB through seatool (against unzip);
#  - one entry of mixed data encrypted with AES-256 over Deflate, through
#    seatool against the same archive unencrypted;
#  - a method-15 archive of the QVX5 benchmark's mixed data extracted by
#    seatool, against bzip2 -d writing the same bytes, and in turns against
#    lbzip2 -d -n2;
#  - the same method-15 archive made by seatool, against lbzip2 -9 -n2
#    compressing the same data;
#  - a method-13 archive of the same data made by seatool at levels 1, 5
#    and 8 (BENCH_LEVELS) against pigz -9 -p2, and at level 9 against
#    gzip -9, each with its size against gzip -9's;
#  - the same data as an LZMA ZIP extracted by seatool, against 7zz x;
#  - the same data in a ZIP by 7-Zip with BZip2 (method 12), extracted by
#    seatool, against bzip2 -d; with Deflate64 (method 9) against Deflate,
#    both through seatool;
#  - under Wine, a 32-bit build (<build>/bench-win32): the decoder against
#    zlib for Windows, and the real ZIP stub on both archives, the many files
#    against a plain Win32 program copying the same tree; the stub on one
#    big deflated entry against unzip -q on the host; the QVX5 stub on
#    method-13 and method-15 SEAs of 240 MB of mixed data against seatool
#    on the host, and on one of the largest blocks the format allows;
# each with its time and peak memory, each ratio with its goal; last, the
# size of each stub against its goal.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
root=${TOLVEX_BUILD:-$top/build}
build=$root/bench
cmake -S "$top" -B "$build" -DTOLVEX_BENCH=ON -DTOLVEX_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target benchmarks seatool seamaker_cli
for program in "$build"/benchmarks/*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program"
done

data=$build/bench-data
out=$data/extracted
mkdir -p "$data"
seatool=$build/tools/seatool/seatool

# measure LABEL COMMAND...: runs the command into a fresh $out and prints its
# time and peak resident memory; leaves the seconds in $seconds.
measure() {
    label=$1
    shift
    rm -rf "$out" && mkdir -p "$out"
    sync
    /usr/bin/time -f "%e %M" -o "$data/time.txt" "$@" >/dev/null
    read -r seconds peak <"$data/time.txt"
    echo "$label: $seconds s, peak memory $((peak / 1024)) MiB"
}
ratio() { echo "$1 $2" | awk '{ printf "%.2f", $1 / $2 }'; }
# alternate ROUNDS: runs the two commands set in first() and second() in
# turn, ROUNDS times, and leaves in $median_ratio the median of the rounds'
# ratios (first / second). Other work on a shared machine comes and goes
# over seconds; the two runs of one round see about the same load, so their
# ratio is fair where a lone time is not.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
alternate() {
    : >"$data/ratios.txt"
    for round in $(seq "$1"); do
        first
        ours=$seconds
        second
        ratio "$ours" "$seconds" >>"$data/ratios.txt" && echo >>"$data/ratios.txt"
    done
    median_ratio=$(median <"$data/ratios.txt" | awk '{ printf "%.2f", $1 }')
}
rounds=${BENCH_ROUNDS:-5}

# ---- Many files ------------------------------------------------------------------
# The system's headers, less the names that differ only in case (Windows
# would see one file twice, and the stub would ask whether to overwrite it);
# unpacked once as well, for the Win32 copy below.
echo "== many_files"
many=$data/usr_include.zip
many_tree=$data/usr_include
if [ ! -s "$many" ]; then
    (cd /usr && find include -type f | LC_ALL=C sort |
        awk '{ key = tolower($0); if (!(key in seen)) { seen[key] = 1; print } }' |
        zip -q -X "$many.part" -@)
    mv "$many.part" "$many"
    rm -rf "$many_tree" && unzip -q "$many" -d "$many_tree"
fi
echo "$(unzip -Z -t "$many")"
measure seatool "$seatool" extract "$many" "$out"
ours=$seconds
measure "unzip -q" unzip -q "$many" -d "$out"
echo "seatool / unzip time: $(ratio "$ours" "$seconds") (goal: at most 1)"

# ---- ZIP64 at scale ------------------------------------------------------------
# One entry of 5 GiB of zeros, so the archive is a few MB; zip writing to a
# pipe makes it ZIP64 (an 8-byte-size data descriptor). What comes out must
# be 5 GiB again, written to disk like any extraction.
echo "== zip64_5gib"
big=$data/zeros_5gib.zip
expected=5368709120
if [ ! -s "$big" ]; then
    head -c "$expected" /dev/zero | zip -q - - >"$big.part"
    mv "$big.part" "$big"
fi
check_big() {
    got=$(find "$out" -type f -size +1G -printf '%s\n' | head -n 1)
    if [ "${got:-0}" != "$expected" ]; then
        echo "zip64_5gib: $1 wrote ${got:-nothing}, not $expected bytes" >&2
        exit 1
    fi
}
measure seatool "$seatool" extract "$big" "$out"
check_big seatool
ours=$seconds
measure unzip unzip -q "$big" -d "$out"
echo "seatool / unzip time: $(ratio "$ours" "$seconds") (goal: at most 1)"

# ---- AES-256 over Deflate -------------------------------------------------------
# One entry of 100 MB of mixed data (the system's headers and documentation
# as a tar cut to that size), deflated by 7-Zip once plainly and once
# encrypted with AES-256 (-mem=AES256, AE-2), each extracted by seatool, in
# turn: the price of counter-mode decryption and the authentication code.
echo "== aes256_deflate"
aes_plain=$data/aes_plain.zip
aes_locked=$data/aes256.zip
if [ ! -s "$aes_locked" ]; then
    tar cf - -C /usr include share/doc 2>/dev/null | head -c 100000000 >"$data/aes.tar"
    rm -f "$aes_plain" "$aes_locked"
    7zz a -bso0 -bsp0 -tzip -mm=Deflate -mx=5 "$aes_plain" "$data/aes.tar" >/dev/null
    7zz a -bso0 -bsp0 -tzip -mm=Deflate -mx=5 -mem=AES256 -pbench "$aes_locked.part" "$data/aes.tar" >/dev/null
    mv "$aes_locked.part" "$aes_locked"
    rm -f "$data/aes.tar"
fi
first() { measure "seatool, AES-256 over Deflate" "$seatool" extract --quiet --password bench "$aes_locked" "$out"; }
second() { measure "seatool, the same unencrypted" "$seatool" extract --quiet "$aes_plain" "$out"; }
alternate "$rounds"
echo "seatool AES-256 / unencrypted time: $median_ratio, the median of $rounds rounds (goal: at most 1.3)"

# ---- Method 15 extraction --------------------------------------------------------
# The QVX5 benchmark's mixed data (left by qvx5_bench above), archived with
# method 15 and extracted by seatool, against bzip2 -d writing the same
# bytes from the bzip2 -9 file beside it.
echo "== qvx5_m15_extract"
mixed=$build/bench-data/qvx5/mixed.bin
qvx5_of() {  # method, archive[, more seatool options]
    if [ ! -s "$2" ]; then
        "$seatool" qvx5 create --method "$1" ${3:-} "$2.part" "$mixed" && mv "$2.part" "$2"
    fi
}
qvx5_of 15 "$data/mixed_m15.qvx"
measure "seatool extract, method 15" "$seatool" extract "$data/mixed_m15.qvx" "$out"
ours=$seconds
measure "bzip2 -d" sh -c 'bzip2 -d -c "$1" >"$2/mixed.bin"' sh "$mixed.bz2" "$out"
echo "seatool method 15 / bzip2 -d time: $(ratio "$ours" "$seconds") (goal: at most 0.6 on two cores)"
# The same extraction against lbzip2 decoding the bzip2 -9 file on two
# threads; the two take turns.
first() { measure "seatool extract, method 15" "$seatool" extract "$data/mixed_m15.qvx" "$out"; }
second() { measure "lbzip2 -d -n2" sh -c 'lbzip2 -d -n2 -c "$1" >"$2/mixed.bin"' sh "$mixed.bz2" "$out"; }
alternate "$rounds"
echo "seatool method 15 extract / lbzip2 -d -n2 time: $median_ratio, the median of $rounds rounds (goal: at most 1.0)"

# ---- Method 15 creation ----------------------------------------------------------
# The same data made into a method-15 archive by seatool (blocks sorted on
# every processor) against lbzip2 on two threads; the two take turns.
echo "== qvx5_m15_create"
first() { measure "seatool qvx5 create, method 15" "$seatool" qvx5 create --method 15 "$out/mixed.qvx" "$mixed"; }
second() { measure "lbzip2 -9 -n2" sh -c 'lbzip2 -9 -n2 -c "$1" >"$2/mixed.bin.bz2"' sh "$mixed" "$out"; }
alternate "$rounds"
echo "seatool method 15 create / lbzip2 -9 -n2 time: $median_ratio, the median of $rounds rounds (goal: at most 1.0)"

# ---- Method 13 creation ----------------------------------------------------------
# The same data made into a method-13 archive by seatool at each level (1
# to 8 parse chunks on every processor) against pigz -9 on two threads, the
# two taking turns; each archive's size against gzip -9's (qvx5_bench left
# it beside the data). Level 9, the whole input parsed as one (on every
# processor), against gzip -9 itself.
m13_size() {  # level, goal: the archive's one fork against gzip -9's file
    packed=$("$seatool" list "$data/mixed_m13_level.qvx" | awk '$NF == "mixed.bin" { print $2 }')
    echo "seatool method 13 --level $1 / gzip -9 size: $packed / $gzip_size = $(echo "$packed $gzip_size" |
        awk '{ printf "%.3f", $1 / $2 }') ($2)"
}
m13_create() {  # level
    measure "seatool qvx5 create, method 13, level $1" "$seatool" qvx5 create --method 13 --level "$1" \
        "$data/mixed_m13_level.qvx" "$mixed"
}
gzip_size=$(wc -c <"$mixed.gz")
for level in ${BENCH_LEVELS:-1 5 8}; do
    echo "== qvx5_m13_create_level$level"
    first() { m13_create "$level"; }
    second() { measure "pigz -9 -p2" sh -c 'pigz -9 -p2 -c "$1" >"$2/mixed.bin.gz"' sh "$mixed" "$out"; }
    alternate "$rounds"
    echo "seatool method 13 create --level $level / pigz -9 -p2 time: $median_ratio, the median of $rounds rounds (goal: at most 1.0)"
    m13_size "$level" "goal: at most 0.95"
done
echo "== qvx5_m13_create_level9"
first() { m13_create 9; }
second() { measure "gzip -9" sh -c 'gzip -9 -c "$1" >"$2/mixed.bin.gz"' sh "$mixed" "$out"; }
alternate "${BENCH_LEVEL9_ROUNDS:-1}"
echo "seatool method 13 create --level 9 / gzip -9 time: $median_ratio (goal: at most 3)"
m13_size 9 "no goal; 0.938 before there were levels"

# ---- LZMA extraction -------------------------------------------------------------
# The same mixed data as one LZMA entry (ZIP method 14) by 7-Zip, extracted
# by seatool and by 7zz x from the same ZIP, each writing the 32 MiB file.
echo "== zip_lzma_extract"
lzma_zip=$data/mixed_lzma.zip
if [ ! -s "$lzma_zip" ]; then
    (cd "$(dirname "$mixed")" && 7zz a -tzip -mm=LZMA -bso0 -bsp0 "$lzma_zip.part.zip" "$(basename "$mixed")")
    mv "$lzma_zip.part.zip" "$lzma_zip"
fi
first() { measure "seatool extract, LZMA" "$seatool" extract "$lzma_zip" "$out"; }
second() { measure "7zz x" 7zz x -bso0 -bsp0 "-o$out" "$lzma_zip"; }
alternate "$rounds"
echo "seatool LZMA / 7zz x time: $median_ratio, the median of $rounds rounds (goal: at most 1.2)"
# ---- ZIP methods 12 and 9 ----------------------------------------------------------
# The mixed data again, in ZIP archives 7-Zip writes (-mx=9: BZip2 blocks
# of 900 kB, as bzip2 -9's), each extracted by seatool; the two sides of
# each ratio take turns (median of the rounds).
zip_of() {  # 7-Zip's method, archive
    if [ ! -s "$2" ]; then
        rm -f "$data/part.zip"
        (cd "$(dirname "$mixed")" && 7zz a -bso0 -bsp0 -tzip -mm="$1" -mx=9 "$data/part.zip" mixed.bin >/dev/null)
        mv "$data/part.zip" "$2"
    fi
}
zip_of BZip2 "$data/mixed_bzip2.zip"
zip_of Deflate64 "$data/mixed_deflate64.zip"
zip_of Deflate "$data/mixed_deflate.zip"
echo "== zip_bzip2_extract"
first() { measure "seatool extract, method 12" "$seatool" extract "$data/mixed_bzip2.zip" "$out"; }
second() { measure "bzip2 -d" sh -c 'bzip2 -d -c "$1" >"$2/mixed.bin"' sh "$mixed.bz2" "$out"; }
alternate "$rounds"
echo "seatool method 12 / bzip2 -d time: $median_ratio, the median of $rounds rounds (goal: at most 1.0)"
echo "== zip_deflate64_extract"
first() { measure "seatool extract, method 9" "$seatool" extract "$data/mixed_deflate64.zip" "$out"; }
second() { measure "seatool extract, method 8" "$seatool" extract "$data/mixed_deflate.zip" "$out"; }
alternate "$rounds"
echo "seatool method 9 / method 8 time: $median_ratio, the median of $rounds rounds (goal: at most 1.05)"

rm -rf "$out"

# ---- The 32-bit build under Wine ---------------------------------------------------
# What recipients run: the decoder against zlib cross-built for Windows, and
# the real stub on the many-file archive against a plain Win32 program
# copying the same tree file by file, then on the 5 GiB entry.
win32=$root/bench-win32
# The 32-bit build's output goes to a log; a failing stage says which it was
# and shows the log's end instead of stopping without a word.
win32_log=$root/bench-win32.log
stage() {  # NAME COMMAND...
    name=$1
    shift
    if ! "$@" >"$win32_log" 2>&1; then
        echo "bench: the 32-bit $name failed; the end of $win32_log:" >&2
        tail -n 30 "$win32_log" >&2
        exit 1
    fi
}
stage configuration cmake -S "$top" -B "$win32" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw32.cmake" -DTOLVEX_BENCH=ON \
    -DCMAKE_BUILD_TYPE=Release
stage build cmake --build "$win32" -j "${JOBS:-2}" --target benchmarks wendlock_zip wendlock_qvx5
. "$top/tools/wine-env.sh"
# A prefix of the bench's own: the virtual display runs no window manager,
# and for the windows it would manage Wine waits for one, 2 s at every
# hidden window (the stub's progress dialog at its end), which a
# recipient's desktop never costs. Unmanaged windows skip that wait; the
# tests keep their managed windows in the shared prefix.
wine_env "$win32"
wine_session_start 'rm -rf "$out"'
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
windows() { printf 'Z:%s' "$1" | tr '/' '\\'; }

echo "== deflate_bench (32-bit, under Wine)"
wine "$win32/benchmarks/deflate_bench.exe" "$(windows "$data")"

sea_of() {  # archive, SEA[, stub]: the stub, a settings block expanding into $out
    "$build/tests/support/seamaker/seamaker" --stub "$win32/stub/${3:-wendlock_zip}.exe" --archive "$1" --out "$2" \
        --path "$(windows "$out")" --create-path
}

echo "== many_files (stub under Wine)"
sea=$data/usr_include.exe
sea_of "$many" "$sea"
first() { measure "stub under Wine" wine "$sea"; }
second() {
    measure "plain Win32 copy of the same tree under Wine" wine "$win32/benchmarks/tree_copy.exe" \
        "$(windows "$many_tree/include")" "$(windows "$out/include")"
}
alternate "$rounds"
echo "stub / copy time: $median_ratio, the median of $rounds rounds (goal: at most 1.15)"
rm -f "$sea"

# ---- One big entry ----------------------------------------------------------------
# One deflated entry of 240 MB of mixed data (the system's headers and
# documentation, already-compressed pages among them, as a tar cut to that
# size), extracted by the real stub under Wine and by unzip -q on the host:
# the price of everything around the decoder (check, writes, progress).
echo "== one_big_entry (stub under Wine against unzip -q)"
big_mixed=$data/big_mixed.zip
if [ ! -s "$big_mixed" ]; then
    tar cf - -C /usr include share/doc 2>/dev/null | head -c 240000000 >"$data/big_mixed.tar"
    (cd "$data" && zip -q -X big_mixed.zip.part big_mixed.tar)
    mv "$big_mixed.part" "$big_mixed"
    rm -f "$data/big_mixed.tar"
fi
sea=$data/big_mixed.exe
sea_of "$big_mixed" "$sea"
first() { measure "stub under Wine" wine "$sea"; }
second() { measure "unzip -q on the host" unzip -q "$big_mixed" -d "$out"; }
alternate "$rounds"
echo "stub under Wine / unzip time: $median_ratio, the median of $rounds rounds (goal: at most 1.2)"
rm -f "$sea"

echo "== zip64_5gib (stub under Wine)"
sea=$data/zeros_5gib.exe
sea_of "$big" "$sea"
# wine becomes the stub's own process, so this peak is the stub's.
measure "stub under Wine" wine "$sea"
check_big "the stub"
rm -f "$sea" && rm -rf "$out"

# ---- The QVX5 stub under Wine ------------------------------------------------------
# Method-13 and method-15 SEAs of 240 MB of mixed data (the system's shared
# files as a tar cut to that size), extracted by the QVX5 stub under Wine
# and by seatool on the host, in turn: the price of the 32-bit build and of
# Wine, on enough bytes that Wine's start (a few tenths of a second) does
# not decide the ratio. The input and both archives (under a minute to make
# at the default level) are made once and kept in the data folder.
# Then method 15 with blocks of 2^24 bytes, the largest the format allows,
# on the QVX5 benchmark's mixed data, whose own need is 6 bytes per byte of
# a block (the move-to-front output, the block and a 32-bit vector:
# 96 MiB); the stub's peak (Wine's own memory included) should stay within
# twice that.
big_qvx5_input=$data/qvx5_big/mixed.tar
if [ ! -s "$big_qvx5_input" ]; then
    mkdir -p "$(dirname "$big_qvx5_input")"
    tar cf - -C /usr share 2>/dev/null | head -c 240000000 >"$big_qvx5_input.part"
    mv "$big_qvx5_input.part" "$big_qvx5_input"
fi
for method in 13 15; do
    big_qvx5=$data/big_mixed_m$method.qvx
    if [ ! -s "$big_qvx5" ]; then
        echo "making $(basename "$big_qvx5") once (kept for later runs)"
        "$seatool" qvx5 create --method "$method" "$big_qvx5.part" "$big_qvx5_input" && mv "$big_qvx5.part" "$big_qvx5"
    fi
done
qvx5_of 15 "$data/mixed_m15_e24.qvx" "--block-exponent 24"
for method in 13 15; do
    echo "== qvx5_m$method (stub under Wine)"
    big_qvx5=$data/big_mixed_m$method.qvx
    sea=$data/big_mixed_m$method.exe
    sea_of "$big_qvx5" "$sea" wendlock_qvx5
    first() { measure "stub under Wine, method $method" wine "$sea"; }
    second() { measure "seatool on the host, method $method" "$seatool" extract "$big_qvx5" "$out"; }
    alternate "$rounds"
    echo "stub under Wine / seatool time, method $method: $median_ratio, the median of $rounds rounds (goal: at most 1.3)"
    rm -f "$sea"
done
echo "== qvx5_m15_largest_blocks (stub under Wine)"
sea=$data/mixed_m15_e24.exe
sea_of "$data/mixed_m15_e24.qvx" "$sea" wendlock_qvx5
measure "stub under Wine, blocks of 16 MiB" wine "$sea"
echo "stub peak / the format's need (96 MiB): $(ratio "$peak" $((96 * 1024))) (goal: at most 2)"
rm -f "$sea" && rm -rf "$out"

# ---- The stubs' size ---------------------------------------------------------------
echo "== stub_size"
for stub in wendlock_zip wendlock_qvx5; do
    bytes=$(stat -c %s "$win32/stub/$stub.exe")
    echo "$stub: $bytes bytes, $(ratio "$bytes" 1024) KiB (goal: at most 256 KiB)"
done
