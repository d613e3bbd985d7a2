#!/bin/sh
# Takes the builder's screenshots for the docs, in Wine's virtual desktop
# (which draws window frames as a person sees them): the SEA Icon panel with
# two favorites filled (the second predefined icon and the stub's), the
# Post-Extraction Processing panel set to open an expanded file, the
# Notification Dialog panel with a formatted notice loaded from a profile,
# that notice as the recipient of a SEA the builder made from the same
# profile (quietly) sees it, and the E-Mail Notification panel filled from a
# profile. Needs the win32 build.
# Usage: builder/make_screenshots.sh [OUTPUT_FOLDER]   (default docs/images)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVEX_BUILD:-$top/build}
out=$(cd "${1:-$top/docs/images}" && pwd)
tolvex=$build/win32/builder/tolvex.exe

. "$top/tools/wine-env.sh"
wine_env "$build"
saved=$(mktemp -d)
work=$(mktemp -d)
notice="Screenshot Notice"
# The prefix's own favorites come back afterwards.
profiles=""
wine_session_start 'if [ -n "$profiles" ]; then rm -f "$profiles"/Icon*.ico "$profiles/Screenshot.txt" "$profiles/$notice.txt"; cp "$saved"/* "$profiles"/ 2>/dev/null; fi; rm -rf "$saved" "$work"'
profiles=$(wine_profile_folder)
for favorite in "$profiles"/Icon*.ico; do
    [ -f "$favorite" ] && mv "$favorite" "$saved/"
done
cp "$build/win32/builder/icon129.ico" "$profiles/Icon1.ico"
cp "$build/win32/stub/stub.ico" "$profiles/Icon2.ico"

wine explorer /desktop=shot,720x520 "$tolvex" </dev/null >/dev/null 2>&1 &
wine_wait_settled 720x520
# The focus is on the tab control: the arrow keys move through the panels.
wine_after 720x520 xdotool key Right
import -window root -crop 720x520+0+0 +repage "$out/builder-icon.png"
# Three more reach the last panel, Post-Extraction Processing, whatever
# panels come between. Tab passes Cancel (Create is disabled) into the
# panel: its check box, the operation list, the text field.
wine_after 720x520 xdotool key Right Right Right
wine_after 720x520 xdotool key Tab Tab space Tab Tab
wine_after 720x520 xdotool type --delay 60 "readme.txt"
import -window root -crop 720x520+0+0 +repage "$out/builder-post.png"
wineserver -k </dev/null >/dev/null 2>&1 || true
wine_server_start

# The notice: a profile with a formatted message (every line ends with CR LF).
printf '%s\r\n' \
    "Tolvex Profile, 1.0.0" \
    "PANEL_ID=prop" \
    "SEA_TARGET=Place created SEA in same folder as archive" \
    "REPLACE_EXISTING_SEA=CHECKED" \
    "DIALOG_TITLE=Summer photos" \
    "EXPANSION_PATH=<Recipient's Temp Folder>\\Summer photos" \
    "ALLOW_RECIPIENT_TO_SET_PATH=UNCHECKED" \
    "CREATE_PATH_IF_REQUIRED=CHECKED" \
    "PANEL_END" \
    "PANEL_ID=ndlg" \
    "INCLUDE_NOTIFICATION=CHECKED" \
    "NOTIFICATION_MESSAGE_START" \
    '{\rtf1\ansi{\fonttbl{\f0 Tahoma;}}\f0\fs18 {\b\fs28 Summer photos 2026}\par\par These are the pictures of our trip to the coast. {\b Please keep them within the family.}\par\par {\i Copyright 2026 the Lindqvist family}\par}' \
    "NOTIFICATION_MESSAGE_END" \
    "NOTIFICATION_TITLE=Please read the following before extracting!" \
    "NOTIFICATION_CONFIRM_TEXT=Click Agree to unpack the photos." \
    "NOTIFICATION_PROCEED_TEXT=Agree" \
    "NOTIFICATION_CANCEL_TEXT=Disagree" \
    "NOTIFICATION_WIDTH=500" \
    "NOTIFICATION HEIGHT=300" \
    "PANEL_END" > "$profiles/$notice.txt"
cp "$build/win32/fixtures/infozip_sample.zip" "$work/photos.zip"
archive=$(winepath -w "$work/photos.zip")
wine "$tolvex" -quiet -profile "$notice" "$archive" </dev/null >/dev/null 2>&1

wine explorer /desktop=shot,720x520 "$tolvex" -profile "$notice" </dev/null >/dev/null 2>&1 &
wine_wait_settled 720x520
# From the tab control: the Notification Dialog panel is two tabs on.
wine_after 720x520 xdotool key Right
wine_after 720x520 xdotool key Right
import -window root -crop 720x520+0+0 +repage "$out/builder-notification.png"
wineserver -k </dev/null >/dev/null 2>&1 || true
wine_server_start

wine explorer /desktop=shot,640x400 "$work/photos.exe" </dev/null >/dev/null 2>&1 &
wine_wait_settled 640x400
import -window root -crop 640x400+0+0 +repage "$out/stub-notification.png"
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
wine_wait_settled 720x520
# The E-Mail panel's tab comes just before the last one.
wine_after 720x520 xdotool key Right Right Right Right Left
import -window root -crop 720x520+0+0 +repage "$out/builder-email.png"
wineserver -k </dev/null >/dev/null 2>&1 || true
echo "screenshots in $out: builder-icon.png, builder-post.png, builder-notification.png, stub-notification.png, builder-email.png"
