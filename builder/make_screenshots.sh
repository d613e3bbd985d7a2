#!/bin/sh
# Takes the builder's panel screenshots for the docs, in Wine's virtual
# desktop (which draws window frames as a person sees them): the SEA Icon
# panel with two favorites filled (the second predefined icon and the
# stub's) and the E-Mail Notification panel filled from a profile. Needs
# the win32 build.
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
wine_session_start 'rm -f "$profiles"/Icon*.ico "$profiles/Screenshot.txt"; cp "$saved"/* "$profiles"/ 2>/dev/null; rm -rf "$saved"'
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
wine_server_start

# The E-Mail Notification panel, from a profile: four recipients (so the
# grid scrolls), a subject and a message with both expansions.
printf '%s\r\n' "Tolvex Profile, 1.0.0" "PANEL_ID=emal" "INCLUDE_EMAIL=CHECKED" \
    "EMAIL_REQUEST_REQUIRED=requested" "EMAIL_BEFORE_AFTER=after" \
    "EMAIL_TO=<0><Pat Smith><pat.smith@example.com>" "EMAIL_TO=<1><Lee Wong><lee@example.org>" \
    "EMAIL_TO=<2><><archive@example.net>" "EMAIL_TO=<0><Kim Berg><kim.berg@example.com>" \
    "EMAIL_SUBJECT=Your photos were opened" "EMAIL_MSG_START" \
    "^E was expanded on ^D." "Thank you!" "EMAIL_MSG_END" "EMAIL_CC_RECIPIENT=CHECKED" "PANEL_END" \
    >"$profiles/Screenshot.txt"
wine explorer /desktop=shot,720x520 "$tolvex" -profile Screenshot </dev/null >/dev/null 2>&1 &
sleep 4
# The E-Mail panel's tab comes just before the last one.
xdotool key Right Right Right Right Left
sleep 1
import -window root -crop 720x520+0+0 +repage "$out/builder-email.png"
wineserver -k </dev/null >/dev/null 2>&1 || true
echo "screenshots in $out: builder-icon.png, builder-email.png"
