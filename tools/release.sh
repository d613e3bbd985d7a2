#!/bin/sh
# Makes a release of Tolvex: builds both builds afresh and writes four files
# to dist/ (VERSION is the one project() sets, read from the build):
#
#   tolvex-VERSION-setup.exe             Tolvex's installer, a SEA made by
#                                        seatool make from tools/release/
#   tolvex-VERSION-win32.zip             the same files, for unzipping by hand
#   tolvex-VERSION-linux-x86_64.tar.gz   seatool with both stubs beside it
#   SHA256SUMS                           the three files' SHA-256 sums
#
#   tools/release.sh [--from-build DIR] [--out DIR] [--allow-dirty]
#                    [--sign-cert CERT.pem --sign-key KEY.pem [--sign-chain CHAIN.pem]
#                     [--sign-timestamp URL] [--sign-pass-file FILE]]
#
#   --from-build DIR  package the builds in DIR/win32 and DIR/host as they
#                     are (the tests use the normal build/ trees) instead of
#                     building afresh in build/release
#   --out DIR         write the files there (default: dist/)
#   --allow-dirty     go on, with a warning, when the tree has uncommitted
#                     changes or untracked files (refused otherwise: a
#                     release is what a fresh clone of a commit builds)
#   --sign-*          sign tolvex.exe and the setup SEA with osslsigncode;
#                     also from TOLVEX_SIGN_CERT, TOLVEX_SIGN_KEY,
#                     TOLVEX_SIGN_CHAIN, TOLVEX_SIGN_TIMESTAMP and
#                     TOLVEX_SIGN_PASS_FILE (the key's password, read from
#                     a file, never from the command line)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
me=release.sh

fail() { echo "$me: $*" >&2; exit 1; }
usage() { sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//'; }

from_build=""
out="$top/dist"
allow_dirty=0
sign_cert=${TOLVEX_SIGN_CERT:-}
sign_key=${TOLVEX_SIGN_KEY:-}
sign_chain=${TOLVEX_SIGN_CHAIN:-}
sign_timestamp=${TOLVEX_SIGN_TIMESTAMP:-}
sign_pass_file=${TOLVEX_SIGN_PASS_FILE:-}
while [ $# -gt 0 ]; do
    case "$1" in
    --from-build | --out | --sign-cert | --sign-key | --sign-chain | --sign-timestamp | --sign-pass-file)
        [ $# -ge 2 ] || { echo "$me: $1 needs a value" >&2; exit 2; }
        case "$1" in
        --from-build) from_build=$2 ;;
        --out) out=$2 ;;
        --sign-cert) sign_cert=$2 ;;
        --sign-key) sign_key=$2 ;;
        --sign-chain) sign_chain=$2 ;;
        --sign-timestamp) sign_timestamp=$2 ;;
        --sign-pass-file) sign_pass_file=$2 ;;
        esac
        shift 2 ;;
    --allow-dirty) allow_dirty=1; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "$me: unknown argument $1" >&2; usage >&2; exit 2 ;;
    esac
done

# Signing needs the certificate and its key together; each file must exist.
sign=0
if [ -n "$sign_cert$sign_key$sign_chain$sign_timestamp$sign_pass_file" ]; then
    [ -n "$sign_cert" ] && [ -n "$sign_key" ] ||
        fail "signing needs both a certificate (--sign-cert) and its key (--sign-key)"
    for file in "$sign_cert" "$sign_key" ${sign_chain:+"$sign_chain"} ${sign_pass_file:+"$sign_pass_file"}; do
        [ -f "$file" ] || fail "no such file for signing: $file"
    done
    sign=1
fi

# A release is what a fresh clone builds: uncommitted changes and untracked
# files (the build collects source files by folder) would make it another.
if git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
    changes=$(git -C "$top" status --porcelain --untracked-files=normal)
    if [ -n "$changes" ]; then
        echo "$changes" | sed 's/^/  /' >&2
        [ "$allow_dirty" = 1 ] ||
            fail "the tree has uncommitted changes or untracked files (above); commit them, or pass --allow-dirty"
        echo "$me: warning: releasing a tree with uncommitted changes (--allow-dirty)" >&2
    fi
    epoch=$(git -C "$top" log -1 --format=%ct)
else
    echo "$me: warning: $top is not a git checkout; whether it is clean cannot be told" >&2
    epoch=$(date +%s)
fi
# Every packed file carries the commit's time, so one commit packs the same.
epoch=${SOURCE_DATE_EPOCH:-$epoch}

for tool in zip tar gzip sha256sum objdump; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/setup.sh installs it)"
done
[ "$sign" = 0 ] || command -v osslsigncode >/dev/null || fail "osslsigncode is missing (tools/setup.sh installs it)"

if [ -n "$from_build" ]; then
    [ -d "$from_build" ] || fail "no such build folder: $from_build"
    build=$(cd "$from_build" && pwd)
else
    "$top/tools/setup.sh"
    build=${TOLVEX_RELEASE_BUILD:-$top/build/release}
    rm -rf "$build"
    jobs=${JOBS:-2}
    # seatool for any Linux with glibc: the C++ runtime linked in, no
    # sanitizers, stripped.
    cmake -S "$top" -B "$build/host" -DCMAKE_BUILD_TYPE=Release -DTOLVEX_SANITIZE=OFF \
        "-DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++ -static-libgcc -s" >/dev/null
    cmake --build "$build/host" -j "$jobs" --target seatool
    cmake -S "$top" -B "$build/win32" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw32.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
    cmake --build "$build/win32" -j "$jobs" --target tolvex wendlock_zip wendlock_qvx5 tolvex_help
fi

# What the release carries, and which build target makes each.
tolvex="$build/win32/builder/tolvex.exe"
help="$build/win32/builder/SEAHelp.chm"
zip_stub="$build/win32/stub/wendlock_zip.exe"
qvx5_stub="$build/win32/stub/wendlock_qvx5.exe"
seatool="$build/host/tools/seatool/seatool"
for made in "$tolvex:tolvex" "$help:tolvex_help" "$zip_stub:wendlock_zip" "$qvx5_stub:wendlock_qvx5" \
    "$seatool:seatool (host build)"; do
    [ -f "${made%%:*}" ] || fail "${made%%:*} is missing: build the target ${made#*:}"
done

# The version as the build has it; both builds must be of the same tree.
version_of() {
    sed -n 's/^#define TOLVEX_VERSION "\(.*\)"$/\1/p' "$1/generated/tolvex_version.h" 2>/dev/null
}
version=$(version_of "$build/win32")
[ -n "$version" ] || fail "no version in $build/win32/generated/tolvex_version.h"
[ "$(version_of "$build/host")" = "$version" ] ||
    fail "the host build ($build/host) is not of version $version: both builds must be of the same tree"

# seatool may need glibc and nothing else: the C++ runtime is linked in.
needed=$(objdump -p "$seatool" | awk '$1 == "NEEDED" { print $2 }' |
    grep -v -E '^(libc\.so\.6|libm\.so\.6|ld-linux-x86-64\.so\.2|libpthread\.so\.0|libdl\.so\.2|librt\.so\.1)$' || true)
if [ -n "$needed" ]; then
    text="$seatool needs libraries beside glibc: $(echo $needed)"
    [ -n "$from_build" ] || fail "$text"
    echo "$me: warning: $text (not for publishing)" >&2
fi
glibc=$(objdump -T "$seatool" | grep -o 'GLIBC_[0-9.]*' | sort -u -V | tail -n 1 | sed 's/GLIBC_//')

name="tolvex-$version"
setup="$name-setup.exe"
winzip="$name-win32.zip"
tarball="$name-linux-x86_64.tar.gz"
mkdir -p "$out"
out=$(cd "$out" && pwd)
stage="$out/.stage"
rm -rf "$stage"
mkdir -p "$stage/files" "$stage/setup" "$stage/zip/Tolvex" "$stage/tar/$name-linux-x86_64" "$stage/made"
trap 'rm -rf "$stage"' EXIT

sign_file() {  # IN OUT
    set -- "$1" "$2" -certs "$sign_cert" -key "$sign_key"
    [ -z "$sign_chain" ] || set -- "$@" -ac "$sign_chain"
    [ -z "$sign_timestamp" ] || set -- "$@" -t "$sign_timestamp"
    [ -z "$sign_pass_file" ] || set -- "$@" -readpass "$sign_pass_file"
    in=$1 signed=$2
    shift 2
    osslsigncode sign "$@" -n "Tolvex $version" -in "$in" -out "$signed" >/dev/null ||
        fail "osslsigncode could not sign $in"
}

# The Windows files, with the texts in Windows line ends. The stubs stay
# unsigned: they head every SEA, and a creator signs the SEA.
files="$stage/files"
if [ "$sign" = 1 ]; then
    sign_file "$tolvex" "$files/tolvex.exe"
else
    cp "$tolvex" "$files/tolvex.exe"
fi
cp "$help" "$zip_stub" "$qvx5_stub" "$files/"
sed 's/\r*$/\r/' "$top/README.md" >"$files/README.txt"
sed 's/\r*$/\r/' "$top/LICENSE" >"$files/LICENSE.txt"
windows_files="tolvex.exe SEAHelp.chm wendlock_zip.exe wendlock_qvx5.exe README.txt LICENSE.txt"
touch -d "@$epoch" "$files"/*

# The setup SEA: the files at the archive's top, expanded into the folder
# the recipient chooses; the profile names the version and takes the
# builder's icon from beside it.
(cd "$files" && zip -q -X -D "$stage/setup/payload.zip" $windows_files)
sed -e "s/@VERSION@/$version/g" -e 's/\r*$/\r/' "$top/tools/release/setup_profile.txt" >"$stage/setup/setup_profile.txt"
cp "$top/builder/resources/tolvex.ico" "$stage/setup/"
(cd "$stage/setup" && "$seatool" make --quiet --profile setup_profile.txt --stubs "$build/win32/stub" \
    --out "$stage/setup/unsigned.exe" payload.zip >/dev/null) || fail "seatool make could not make the setup SEA"
if [ "$sign" = 1 ]; then
    sign_file "$stage/setup/unsigned.exe" "$stage/made/$setup"
else
    mv "$stage/setup/unsigned.exe" "$stage/made/$setup"
fi
"$seatool" test --quiet "$stage/made/$setup" >/dev/null || fail "the setup SEA does not read back: seatool test failed"
touch -d "@$epoch" "$stage/made/$setup"

# The same files in a folder of the name the setup suggests.
for file in $windows_files; do
    cp -p "$files/$file" "$stage/zip/Tolvex/"
done
touch -d "@$epoch" "$stage/zip/Tolvex"
(cd "$stage/zip" && zip -q -X "$stage/made/$winzip" Tolvex/ $(for file in $windows_files; do echo "Tolvex/$file"; done))

# seatool with the stubs beside it, where seatool make looks first.
linux="$stage/tar/$name-linux-x86_64"
cp "$seatool" "$zip_stub" "$qvx5_stub" "$top/README.md" "$top/LICENSE" "$linux/"
chmod 755 "$linux/seatool"
chmod 644 "$linux/wendlock_zip.exe" "$linux/wendlock_qvx5.exe" "$linux/README.md" "$linux/LICENSE"
touch -d "@$epoch" "$linux" "$linux"/*
(cd "$stage/tar" && tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
    -cf - "$name-linux-x86_64") | gzip -n -9 >"$stage/made/$tarball"

(cd "$stage/made" && sha256sum "$setup" "$winzip" "$tarball" >SHA256SUMS)

# All or nothing: the files replace an older release of this version only
# once all four are made.
for file in "$setup" "$winzip" "$tarball" SHA256SUMS; do
    mv -f "$stage/made/$file" "$out/$file"
done
echo "Tolvex $version$([ "$sign" = 0 ] || echo ', signed'), in $out:"
(cd "$out" && ls -l "$setup" "$winzip" "$tarball" SHA256SUMS | awk '{ printf "  %-40s %10s bytes\n", $NF, $5 }')
echo "  (seatool needs glibc $glibc or later)"
