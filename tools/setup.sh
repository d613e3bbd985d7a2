#!/bin/sh
# Installs what the builds and tests need on a Debian machine, only what is
# missing: a second run takes a fraction of a second.
set -eu

packages="cmake g++ make googletest
g++-mingw-w64-i686 wine wine32:i386 wine64 fonts-wine xvfb xauth
zip unzip 7zip libarchive-tools default-jdk-headless
python3-aiosmtpd zlib1g-dev libdeflate-dev libbz2-dev libz-mingw-w64-dev
imagemagick xdotool clang libclang-rt-14-dev fp-utils
openssl osslsigncode bzip2 lbzip2 gzip pigz icoutils iproute2"

missing=""
for p in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in *" installed") ;; *) missing="$missing $p" ;; esac
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "setup: installing$missing" >&2
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q >&2
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing >&2
