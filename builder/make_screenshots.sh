#!/bin/sh
# Takes the builder's SEA Icon panel screenshot for the docs, in Wine's
# virtual desktop (which draws window frames as a person sees them), with
# two favorites filled: the second predefined icon and the stub's. Needs the win32 build.
# Usage: builder/make_screenshots.sh [OUTPUT_FOLDER]   (default docs/images)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVEX_BUILD:-$top/build}
out=$(cd "${1:-$top/docs/images}" && pwd)
tolvex=$build/win32/builder/tolvex.exe

. "$top/tools/wine-env.sh"
wine_env "$build"
profiles="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Varrow Systems/Tolvex"
saved=$(mktemp -d)
# The prefix's own favorites come back afterwards.
wine_session_start 'rm -f "$profiles"/Icon*.ico; cp "$saved"/* "$profiles"/ 2>/dev/null; rm -rf "$saved"'
mkdir -p "$profiles"
for favorite in "$profiles"/Icon*.ico; do
    [ -f "$favorite" ] && mv "$favorite" "$saved/"
done
cp "$build/win32/builder/icon129.ico" "$profiles/Icon1.ico"
cp "$build/win32/stub/stub.ico" "$profiles/Icon2.ico"

wine explorer /desktop=shot,720x520 "$tolvex" </dev/null >/dev/null 2>&1 &
sleep 4
# The focus is on the tab control: the next tab is the SEA Icon panel.
xdotool key Right
sleep 1
import -window root -crop 720x520+0+0 +repage "$out/builder-icon.png"
wineserver -k </dev/null >/dev/null 2>&1 || true
echo "screenshot in $out/builder-icon.png"
