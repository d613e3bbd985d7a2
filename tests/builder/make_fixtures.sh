#!/bin/sh
# Archives for the builder's tests, made by real tools: a small tree zipped by
# Info-ZIP and by 7-Zip. Usage: make_fixtures.sh OUTDIR
set -eu
out=$1
rm -rf "$out"
mkdir -p "$out/tree/docs"
printf 'Hello from a self-extracting archive.\r\n' >"$out/tree/hello.txt"
printf 'Read me first.\r\n' >"$out/tree/docs/readme.txt"
seq 1 2000 >"$out/tree/docs/numbers.txt"
(cd "$out/tree" && zip -q -X -r ../infozip_sample.zip .)
(cd "$out/tree" && 7zz a -tzip -bso0 -bsp0 ../7zz_sample.zip . >/dev/null)
# An archive whose reads come up short: the system reports 4096 bytes for
# this file but delivers a few.
ln -s /sys/devices/system/cpu/online "$out/short_read.zip"
