#!/bin/sh
# Runs the speed benchmarks: configures an optimized host build without
# sanitizers in <build>/bench (TOLVEX_BUILD moves <build>, as for
# tools/build.sh) with the benchmarks switched on, builds them and runs every
# benchmark program found there. Each prints its ratio against a peer
# measured in the same run. Then the scale cases that need whole programs:
# one ZIP64 entry of 5 GiB through seatool (against unzip), and through the
# real stub under Wine when the win32 build is there, with the peak memory
# of each.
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

# ---- ZIP64 at scale ------------------------------------------------------------
# One entry of 5 GiB of zeros, so the archive is a few MB; zip writing to a
# pipe makes it ZIP64 (an 8-byte-size data descriptor). What comes out must
# be 5 GiB again, written to disk like any extraction.
echo "== zip64_5gib"
data=$build/bench-data
mkdir -p "$data"
big=$data/zeros_5gib.zip
expected=5368709120
if [ ! -s "$big" ]; then
    head -c "$expected" /dev/zero | zip -q - - >"$big.part"
    mv "$big.part" "$big"
fi
out=$data/zip64_out
measure() {  # label, command...: prints seconds and peak resident memory
    label=$1
    shift
    rm -rf "$out" && mkdir -p "$out"
    /usr/bin/time -f "%e %M" -o "$data/time.txt" "$@" >/dev/null
    read -r seconds peak <"$data/time.txt"
    got=$(find "$out" -type f -size +1G -printf '%s\n' | head -n 1)
    if [ "${got:-0}" != "$expected" ]; then
        echo "zip64_5gib: $label wrote ${got:-nothing}, not $expected bytes" >&2
        exit 1
    fi
    echo "$label: $seconds s, peak memory $((peak / 1024)) MiB"
}
measure seatool "$build/tools/seatool/seatool" extract "$big" "$out"
ours=$seconds
measure unzip unzip -q "$big" -d "$out"
echo "seatool / unzip time: $(echo "$ours $seconds" | awk '{ printf "%.2f", $1 / $2 }')"

stub=$root/win32/stub/wendlock_zip.exe
if [ -f "$stub" ]; then
    . "$top/tools/wine-env.sh"
    wine_env "$root"
    wine_session_start 'rm -rf "$out"'
    sea=$data/zeros_5gib.exe
    "$build/tools/seamaker/seamaker" --stub "$stub" --archive "$big" --out "$sea" \
        --path "Z:$(echo "$out" | tr '/' '\\')" --create-path
    # The stub's own process: wine turns into it, so its peak is the stub's.
    measure "stub under Wine" wine "$sea"
    rm -f "$sea"
else
    echo "(no win32 build: the stub's run is skipped; tools/build.sh makes it)"
fi
rm -rf "$out"
