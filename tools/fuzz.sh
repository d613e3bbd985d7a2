#!/bin/sh
# Fuzzing: builds the libFuzzer targets in the host build (tools/build.sh:
# clang, ASan and UBSan, every library with the fuzzer's coverage hooks),
# seeds them from the test archives (tests/fixtures/make_fixtures.py) and
# SEAs made from them, and runs each target (one per tests/fuzz/fuzz_*.cpp).
# Seeds, corpus, logs and reproducers live in $TOLVEX_BUILD/fuzz (default
# build/fuzz).
#   tools/fuzz.sh short   about 20 s per target, two at a time (part of tools/test.sh)
#   tools/fuzz.sh long    10 minutes per target
#   tools/fuzz.sh short fuzz_deflate fuzz_zip   only the targets named
#   tools/fuzz.sh seeds   only the seeds (and the build); then short|long --seeds-made
#                         runs on them and on that build, without building again
# FUZZ_SECONDS overrides the time per target, FUZZ_JOBS the number run at
# a time (2). New inputs found are kept in
# $TOLVEX_BUILD/fuzz/corpus and reused by the next run; a crash, leak or
# timeout fails the run with the target's log and a reproducer file.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: tools/fuzz.sh short|long [--seeds-made] [TARGET...] | seeds"
case "${1:-}" in
    short) seconds=${FUZZ_SECONDS:-20} ;;
    long) seconds=${FUZZ_SECONDS:-600} ;;
    seeds) seconds=0 ;;
    *) echo "$usage" >&2; exit 2 ;;
esac
mode=$1
shift
make_seeds=yes
if [ "${1:-}" = --seeds-made ]; then
    make_seeds=no
    shift
fi

root=${TOLVEX_BUILD:-$top/build}
host=$root/host
build=$root/fuzz
mkdir -p "$build"
# The targets' list comes with the host build's configuration.
[ "$make_seeds" = no ] || "$top/tools/build.sh" host seatool >/dev/null
all_targets=$(cat "$host/tests/fuzz/targets.txt")
targets=$all_targets
if [ $# -gt 0 ]; then
    for target in "$@"; do
        case " $(echo $all_targets) " in
            *" $target "*) ;;
            *) echo "fuzz: no target $target; there are: $(echo $all_targets)" >&2; exit 2 ;;
        esac
    done
    targets=$*
fi
[ "$make_seeds" = no ] || "$top/tools/build.sh" host $targets seamaker_cli fixtures >/dev/null
fixtures=$root/fixtures

# ---- Seeds -------------------------------------------------------------------------
# Made afresh for every run; tools/test.sh makes them beside the host tests
# (`seeds`) and then runs the targets on them (`--seeds-made`).
seeds=$build/seeds
make_seeds() {
rm -rf "$seeds"
# Every target's seeds are made (cheap), whichever targets run.
for target in $all_targets; do
    mkdir -p "$seeds/$target"
done
# Small archives only: libFuzzer's input size follows the largest seed.
# They include the small LZMA archives (7zz_small_lzma, python_small_lzma)
# and 7-Zip's small AES archives (7zz_small_aes*: AES-256, AES-128 over
# Store, AES-192 beside a traditional entry), which the walk opens with its
# password "secret".
find "$fixtures" -maxdepth 1 -name '*.zip' -type f -size -16k -exec cp {} "$seeds/fuzz_zip/" \;
head -c 1024 /dev/zero > "$build/stub.bin"
for zip in stored encrypted stream; do
    "$host/tests/support/seamaker/seamaker" --stub "$build/stub.bin" --archive "$fixtures/infozip_small_$zip.zip" \
        --out "$seeds/fuzz_settings/$zip.sea" --title "Fuzz seed" --create-path
    cp "$seeds/fuzz_settings/$zip.sea" "$seeds/fuzz_zip/"
done
# QVX5 archives of the small trees, made by seatool, one with OEM names and
# a comment, and a SEA of one.
seatool=$host/tools/seatool/seatool
"$seatool" qvx5 create "$seeds/fuzz_qvx5/sample.qvx" "$fixtures/sample"
"$seatool" qvx5 create --oem-names --comment "Fuzz seed" "$seeds/fuzz_qvx5/three.qvx" "$fixtures/three"
"$seatool" qvx5 create "$seeds/fuzz_qvx5/files.qvx" "$fixtures/sample/hello.txt" "$fixtures/sample/docs"
"$host/tests/support/seamaker/seamaker" --stub "$build/stub.bin" --archive "$seeds/fuzz_qvx5/three.qvx" \
    --out "$seeds/fuzz_qvx5/three.sea" --title "Fuzz seed" --create-path
# Compressed and encrypted archives (the walk answers "secret"); the raw
# streams of one-file archives seed the decoders: a lone file's fork is the
# archive's last bytes, as many as seatool lists as its packed size.
for method in 13 15; do
    "$seatool" qvx5 create --method $method "$seeds/fuzz_qvx5/sample$method.qvx" "$fixtures/sample"
    "$seatool" qvx5 create --method $method --password secret "$seeds/fuzz_qvx5/secret$method.qvx" \
        "$fixtures/sample"
    target=$([ $method = 13 ] && echo fuzz_isp || echo fuzz_quorvel)
    n=0
    for file in $(find "$fixtures/sample" "$fixtures/three" -type f -size -8k | LC_ALL=C sort); do
        "$seatool" qvx5 create --method $method "$build/one.qvx" "$file"
        packed=$("$seatool" list "$build/one.qvx" | awk 'NR == 2 { print $2 }')
        tail -c "$packed" "$build/one.qvx" >"$seeds/$target/seed$n"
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
# The LZMA decoder's seeds: the small entries of the LZMA fixtures, each
# behind the four bytes that stand for its header (fuzz_lzma.cpp).
/usr/bin/python3 - "$fixtures" "$seeds/fuzz_lzma" <<'PY'
import glob, os, struct, sys, zipfile
fixtures, out = sys.argv[1], sys.argv[2]
n = 0
for archive in sorted(glob.glob(os.path.join(fixtures, '*lzma*.zip'))):
    with zipfile.ZipFile(archive) as z, open(archive, 'rb') as f:
        for info in z.infolist():
            if info.compress_type != zipfile.ZIP_LZMA or not 0 < info.compress_size < 8192:
                continue
            f.seek(info.header_offset + 26)
            name_length, extra_length = struct.unpack('<HH', f.read(4))
            f.seek(info.header_offset + 30 + name_length + extra_length)
            head = struct.pack('<B', info.flag_bits >> 1 & 1) + struct.pack('<I', info.file_size)[:3]
            open(os.path.join(out, 'seed%03d' % n), 'wb').write(head + f.read(info.compress_size))
            n += 1
PY
# Deflate64 and BZip2: small files of the tree as 7-Zip writes them
# (archives for the ZIP walk; their raw streams for the decoders), and
# streams of the bzip2 program.
small=$build/small_methods
rm -rf "$small" && mkdir -p "$small"
for method in Deflate64 BZip2; do
    (cd "$fixtures/tree" && 7zz a -bso0 -bsp0 -tzip -mm=$method "$seeds/fuzz_zip/7zz_$method.zip" hello.txt \
        docs/readme.md "with space.txt" >/dev/null)
    (cd "$fixtures/sample" && 7zz a -bso0 -bsp0 -tzip -mm=$method "$small/$method.zip" . >/dev/null)
done
/usr/bin/python3 - "$small" "$seeds" <<'PY'
import os, struct, sys, zipfile
small, seeds = sys.argv[1], sys.argv[2]
for method, target in (("Deflate64", "fuzz_deflate64"), ("BZip2", "fuzz_bzip2")):
    path = os.path.join(small, method + ".zip")
    raw = open(path, "rb").read()
    for n, info in enumerate(zipfile.ZipFile(path).infolist()):
        if info.compress_type in (9, 12):
            at = info.header_offset
            name, extra = struct.unpack("<HH", raw[at + 26:at + 30])
            start = at + 30 + name + extra
            open(os.path.join(seeds, target, "seed%d" % n), "wb").write(raw[start:start + info.compress_size])
PY
for file in $(find "$fixtures/sample" -type f -size -8k | LC_ALL=C sort); do
    bzip2 -c -9 "$file" >"$seeds/fuzz_bzip2/$(basename "$file").bz2"
done
bzip2 -c -1 "$fixtures/tree/hello.txt" >"$seeds/fuzz_bzip2/hello1.bz2"
# The builder's files and the mail server's side: a profile as the builder
# writes it, an address book of two entries, an icon file of the builder's
# layout (after the four bytes that choose the image size asked for), and
# the replies of a server that takes a login and the message.
/usr/bin/python3 - "$seeds" <<'PY'
import os, struct, sys
seeds = sys.argv[1]
def put(target, name, data):
    open(os.path.join(seeds, target, name), 'wb').write(data)
profile = "\r\n".join([
    "Tolvex Profile, 1.0.0", "PANEL_ID=prop", "ARCHIVE_NAME=C:\\data.zip", "REPLACE_EXISTING_SEA=UNCHECKED",
    "DIALOG_TITLE=Setup", "PANEL_END", "PANEL_ID=ndlg", "INCLUDE_NOTIFICATION=CHECKED",
    "NOTIFICATION_MESSAGE_START", "{\\rtf1 Read me}", "NOTIFICATION_MESSAGE_END", "NOTIFICATION HEIGHT=300",
    "PANEL_END", "PANEL_ID=emal", "EMAIL_TO=<0><Pat Smith><pat@example.com>", "EMAIL_MSG_START", "Hello",
    "EMAIL_MSG_END", "PANEL_END", "PANEL_ID=post", "POST_OPERATION=commands", "POST_TEXT_START", "dir",
    "POST_TEXT_END", "PANEL_END", ""])
put("fuzz_profile", "profile.txt", profile.encode("latin-1"))
book = struct.pack(">HH", 1, 2)
for name, address in ((b"Pat Smith", b"pat@example.com"), (b"", b"lee@example.com")):
    book += bytes([len(name)]) + name + bytes([len(address)]) + address + struct.pack(">II", 0x3E8A02D0, 3)
put("fuzz_address_book", "book", book)
icon = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, 4264, 22)
icon += struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 32, 0, 1024, 0, 0, 0, 0) + bytes(4096 + 128)
put("fuzz_icon_file", "icon", struct.pack("<I", 4264) + icon)
replies = [b"220 mail.example ready\r\n", b"250-mail.example\r\n250 AUTH LOGIN PLAIN\r\n", b"334 VXNlcm5hbWU6\r\n",
           b"334 UGFzc3dvcmQ6\r\n", b"235 Authenticated\r\n", b"250 OK\r\n", b"250 OK\r\n", b"250 OK\r\n",
           b"354 Go ahead\r\n", b"250 Queued\r\n221 Bye\r\n"]
put("fuzz_smtp_reply", "accepting", b"".join(bytes([len(r)]) + r for r in replies))
put("fuzz_smtp_reply", "refusing", b"".join(bytes([len(r)]) + r for r in replies[:5] + [b"550 No such user\r\n"]))
PY

}
if [ "$make_seeds" = yes ]; then
    make_seeds
fi
[ "$mode" != seeds ] || exit 0

# ---- Runs ----------------------------------------------------------------------------
# FUZZ_JOBS targets at a time (two: one per core), each for its whole time:
# the targets are dealt in turn to that many queues that run side by side.
mkdir -p "$build/logs" "$build/artifacts"
run_target() {
    target=$1
    corpus=$build/corpus/$target
    mkdir -p "$corpus"
    log=$build/logs/$target.log
    # The ZIP target extracts below TMPDIR: keep that in the build tree.
    scratch=$build/tmp/$target
    rm -rf "$scratch" && mkdir -p "$scratch"
    if (cd "$build/artifacts" && TMPDIR="$scratch" "$host/tests/fuzz/$target" -max_total_time="$seconds" \
            -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" "$seeds/$target") >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz: $target clean: $runs runs in ${seconds}s, corpus $(ls "$corpus" | wc -l) inputs"
        rm -rf "$scratch"
    else
        tail -n 40 "$log" >&2
        echo "fuzz: $target FAILED (log $log, reproducer in $build/artifacts)" >&2
        return 1
    fi
}
jobs=${FUZZ_JOBS:-2}
run_queue() {  # every $jobs-th target, from the one numbered $1
    n=0
    for target in $targets; do
        if [ $((n % jobs)) -eq "$1" ]; then
            run_target "$target" || exit 1
        fi
        n=$((n + 1))
    done
}
queues=""
queue=0
while [ "$queue" -lt "$jobs" ]; do
    run_queue "$queue" &
    queues="$queues $!"
    queue=$((queue + 1))
done
status=0
for pid in $queues; do
    wait "$pid" || status=1
done
# A failed target's scratch stays; another run of this script may be using
# the folder (tools/test.sh runs one target at a time in each of two lanes).
rmdir "$build/tmp" 2>/dev/null || true
exit "$status"
