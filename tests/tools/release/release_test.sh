#!/bin/sh
# The release as its users meet it, packed by tools/release.sh from the
# build trees beside this one (--from-build; nothing is rebuilt):
#  - the Linux tarball unpacked into an empty folder outside the build tree,
#    where its own seatool makes a ZIP SEA and a QVX5 SEA with the stubs
#    beside it and reads them back;
#  - the win32 ZIP holds the files the setup SEA carries, byte for byte;
#  - SHA256SUMS checks;
#  - signed with a throw-away certificate, tolvex.exe and the setup SEA
#    verify and the setup SEA still reads;
#  - what release.sh refuses: a tree with an untracked file, a certificate
#    without its key, a build folder that is not there.
#
#   release_test.sh SOURCE_DIR BUILDS WORK
#
# BUILDS holds win32/ and host/ (tools/build.sh builds both); WORK is
# emptied first. Status 77 (skipped) when either build is missing.
set -eu
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR BUILDS WORK" >&2; exit 2; }
top=$1 builds=$2 work=$3
for built in "$builds/win32/builder/tolvex.exe" "$builds/win32/builder/SEAHelp.chm" \
    "$builds/win32/stub/wendlock_zip.exe" "$builds/win32/stub/wendlock_qvx5.exe" "$builds/host/tools/seatool/seatool"; do
    [ -f "$built" ] || { echo "$0: SKIPPED: $built is not built (tools/build.sh builds both builds)"; exit 77; }
done
for tool in zip unzip openssl osslsigncode git; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done
failures=0
check() {  # REASON COMMAND...: runs COMMAND, counts a failure with REASON
    reason=$1
    shift
    if ! "$@"; then
        echo "FAILED: $reason" >&2
        failures=$((failures + 1))
    fi
}
release() {  # OUT [OPTIONS...]: release.sh into OUT, its output in OUT.log
    release_out=$1
    shift
    "$top/tools/release.sh" --from-build "$builds" --out "$release_out" --allow-dirty "$@" >"$release_out.log" 2>&1 ||
        { cat "$release_out.log" >&2; echo "$0: release.sh failed" >&2; exit 1; }
}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
release "$work/dist"
dist=$work/dist
version=$(sed -n 's/^#define TOLVEX_VERSION "\(.*\)"$/\1/p' "$builds/win32/generated/tolvex_version.h")
name=tolvex-$version
for file in "$name-setup.exe" "$name-win32.zip" "$name-linux-x86_64.tar.gz" SHA256SUMS; do
    check "release.sh writes $file" test -s "$dist/$file"
done
check "SHA256SUMS names the three files and their sums check" \
    sh -c "cd '$dist' && [ \$(wc -l <SHA256SUMS) -eq 3 ] && sha256sum --quiet -c SHA256SUMS"

# The tarball, unpacked where no build tree is near.
unpack=$(mktemp -d /tmp/tolvex_release_test.XXXXXX)
trap 'rm -rf "$unpack"' EXIT
tar -xzf "$dist/$name-linux-x86_64.tar.gz" -C "$unpack"
linux=$unpack/$name-linux-x86_64
check "the tarball holds one folder with seatool, both stubs, README and licence" \
    test "$(cd "$unpack" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')" = \
    "./$name-linux-x86_64 ./$name-linux-x86_64/LICENSE ./$name-linux-x86_64/README.md ./$name-linux-x86_64/seatool ./$name-linux-x86_64/wendlock_qvx5.exe ./$name-linux-x86_64/wendlock_zip.exe "
check "the tarball's seatool runs and knows its version" \
    sh -c "'$linux/seatool' --version | grep -q -F '$version'"

# A release pipeline's first steps, in a folder of the user's: an archive
# of each kind, seatool make with a profile, seatool test.
mine=$unpack/mine
mkdir -p "$mine/Photos/trip"
printf 'Our trip, 2026\n' >"$mine/Photos/readme.txt"
head -c 200000 /dev/urandom >"$mine/Photos/trip/photo.jpg"
(cd "$mine" && zip -q -r Photos.zip Photos)
"$linux/seatool" qvx5 create "$mine/Photos.qvx" "$mine/Photos" >/dev/null
printf '%s\r\n' "Tolvex Profile, 1.0.0" "PANEL_ID=prop" "SEA_TARGET=Place created SEA in same folder as archive" \
    "REPLACE_EXISTING_SEA=CHECKED" "EXPANSION_PATH=<Folder containing SEA>\\Photos" \
    "CREATE_PATH_IF_REQUIRED=CHECKED" "PANEL_END" >"$mine/release.txt"
for kind in zip qvx; do
    stub=$linux/wendlock_zip.exe
    [ "$kind" = zip ] || stub=$linux/wendlock_qvx5.exe
    made=$(cd "$mine" && "$linux/seatool" make --quiet --profile release.txt "Photos.$kind" 2>"$mine/$kind.err") ||
        { cat "$mine/$kind.err" >&2; made=""; }
    check "$kind: seatool make puts Photos.exe beside the archive and names it" \
        sh -c "[ '$made' = Photos.exe ] && [ -f '$mine/Photos.exe' ]"
    check "$kind: the SEA begins with the stub from beside seatool" \
        cmp -s -n "$(stat -c %s "$stub")" "$mine/Photos.exe" "$stub"
    check "$kind: the tarball's seatool tests the SEA sound" sh -c "'$linux/seatool' test --quiet '$mine/Photos.exe' >/dev/null"
    rm -rf "$mine/out"
    "$linux/seatool" extract --quiet "$mine/Photos.exe" "$mine/out"
    check "$kind: the SEA holds the files" diff -r "$mine/Photos" "$mine/out/Photos"
    rm -f "$mine/Photos.exe"
done

# The win32 ZIP and the setup SEA carry the same files.
unzip -q "$dist/$name-win32.zip" -d "$work/zip"
"$builds/host/tools/seatool/seatool" extract --quiet "$dist/$name-setup.exe" "$work/setup"
check "the win32 ZIP holds its files in one folder, Tolvex" test "$(ls "$work/zip")" = Tolvex
check "the win32 ZIP holds what the setup SEA carries" diff -r "$work/zip/Tolvex" "$work/setup"
check "both carry the builder, its help, both stubs, README and licence" \
    test "$(ls "$work/setup" | LC_ALL=C sort | tr '\n' ' ')" = \
    "LICENSE.txt README.txt SEAHelp.chm tolvex.exe wendlock_qvx5.exe wendlock_zip.exe "
check "the builder is the build's" cmp -s "$work/setup/tolvex.exe" "$builds/win32/builder/tolvex.exe"
check "the README is there as text with Windows line ends" \
    sh -c "head -n 1 '$work/setup/README.txt' | od -c | grep -q '\\\\r  \\\\n'"

# Signed with a certificate of our own.
sign=$work/sign
mkdir -p "$sign"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tolvex release test" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$sign/key.pem" -out "$sign/cert.pem" 2>/dev/null
release "$work/signed" --sign-cert "$sign/cert.pem" --sign-key "$sign/key.pem"
check "the signed setup SEA verifies" \
    osslsigncode verify -CAfile "$sign/cert.pem" -in "$work/signed/$name-setup.exe" >"$sign/setup.txt" 2>&1
check "the signed setup SEA still reads" \
    sh -c "'$builds/host/tools/seatool/seatool' test --quiet '$work/signed/$name-setup.exe' >/dev/null"
unzip -q "$work/signed/$name-win32.zip" -d "$sign/zip"
check "the win32 ZIP's tolvex.exe is signed and verifies" \
    osslsigncode verify -CAfile "$sign/cert.pem" -in "$sign/zip/Tolvex/tolvex.exe" >"$sign/tolvex.txt" 2>&1
check "SHA256SUMS are of the signed files" sh -c "cd '$work/signed' && sha256sum --quiet -c SHA256SUMS"

# What release.sh refuses: status 1, a line naming why, nothing written.
# A repository of its own, holding release.sh committed and a stray file.
clone=$work/clone
mkdir -p "$clone/tools"
cp "$top/tools/release.sh" "$clone/tools/"
git -C "$clone" init -q
git -C "$clone" add tools/release.sh
git -C "$clone" -c user.name=test -c user.email=test@example.com commit -q -m release.sh
touch "$clone/stray.cpp"
while IFS='|' read -r reason expected options; do
    set -f  # the options are split into words, never globbed
    status=0
    "$clone/tools/release.sh" --from-build "$builds" --out "$work/refused" $options >"$work/refused.log" 2>&1 ||
        status=$?
    set +f
    check "$reason: status 1" test "$status" = 1
    check "$reason: says why" grep -q -F "$expected" "$work/refused.log"
    check "$reason: writes nothing" test ! -e "$work/refused/SHA256SUMS"
done <<EOF
an untracked file in the tree|commit them, or pass --allow-dirty|
a certificate without its key|needs both a certificate (--sign-cert) and its key|--allow-dirty --sign-cert $sign/cert.pem
a build folder that is not there|no such build folder|--allow-dirty --from-build $work/no-build
EOF

if [ "$failures" -ne 0 ]; then
    echo "$0: $failures check(s) failed" >&2
    exit 1
fi
echo "$0: every check passed"
