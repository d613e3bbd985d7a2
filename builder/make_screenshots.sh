#!/bin/sh
# Takes the builder's panel screenshots for the docs, in Wine's virtual
# desktop (which draws window frames as a person sees them): the SEA Icon
# panel with two favorites filled (the second predefined icon and the
# stub's) and the Post-Extraction Processing panel set to open an expanded
# file. Needs the win32 build.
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
wine_wait_drawn 720x520
sleep 2
# The focus is on the tab control: the arrow keys move through the panels.
xdotool key Right
sleep 1
import -window root -crop 720x520+0+0 +repage "$out/builder-icon.png"
# Three more reach the last panel, Post-Extraction Processing, whatever
# panels come between. Tab passes Cancel (Create is disabled) into the
# panel: its check box, the operation list, the text field.
xdotool key Right Right Right
sleep 1
xdotool key Tab Tab space Tab Tab
xdotool type --delay 60 "readme.txt"
sleep 1
import -window root -crop 720x520+0+0 +repage "$out/builder-post.png"
wineserver -k </dev/null >/dev/null 2>&1 || true
echo "screenshots in $out"
