#!/bin/sh
# Takes the stub's screenshots for the docs, each in Wine's virtual desktop,
# which draws window frames as a person sees them: the folder browser that
# lets the recipient choose the destination, the progress dialog during a
# long extraction, the question before an existing file is replaced, the
# password dialog of an encrypted archive and the e-mail request of a SEA
# the builder made. Needs both builds (the win32 stub, builder and test
# archives, the host seamaker).
# Usage: stub/make_screenshots.sh [OUTPUT_FOLDER]   (default docs/images)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVEX_BUILD:-$top/build}
out=$(cd "${1:-$top/docs/images}" && pwd)
stub=$build/win32/stub/wendlock_zip.exe
seamaker=$build/host/tests/support/seamaker/seamaker
work=$(mktemp -d)

. "$top/tools/wine-env.sh"
wine_env "$build"
# The SEA expands onto the recipient's desktop: the prefix's own, not $HOME.
expanded="$WINEPREFIX/drive_c/users/$(id -un)/Desktop/Expanded Files"
# The overwrite question names the file: a short path reads better there.
downloads="$WINEPREFIX/drive_c/Downloads"
wine_session_start 'rm -rf "$work" "$expanded" "$downloads"'

# A large archive keeps the progress dialog up long enough to be seen.
mkdir -p "$work/src/Photos/2026 Summer"
for n in 0412 0413 0414; do
    head -c 120000000 /dev/urandom | base64 > "$work/src/Photos/2026 Summer/IMG_$n.txt"
done
(cd "$work/src" && zip -qr1 "$work/photos.zip" Photos)
"$seamaker" --stub "$stub" --archive "$work/photos.zip" --out "$work/Photos.exe" \
    --title "Summer photos" --path "<Recipient's Desktop>\\Expanded Files" --create-path

# The tests' encrypted archive (password "open sesame").
"$seamaker" --stub "$stub" --archive "$build/win32/fixtures/infozip_secret.zip" --out "$work/Secret.exe" \
    --title "Secret" --path "<Recipient's Temp Folder>\\Secret" --create-path

# The recipient may choose the folder: the browser opens on the desktop.
"$seamaker" --stub "$stub" --archive "$build/win32/fixtures/infozip_sample.zip" --out "$work/Choose.exe" \
    --title "Select a folder to recieve the archive expansion..." \
    --path "<Recipient's Desktop>" --allow-recipient-path

# Run twice into the same folder: the second run finds the files there.
mkdir -p "$downloads"
"$seamaker" --stub "$stub" --archive "$build/win32/fixtures/infozip_sample.zip" --out "$downloads/Sample.exe" \
    --title "Sample files" --path "<Folder containing SEA>\\Sample" --create-path
wine "$downloads/Sample.exe" </dev/null >/dev/null 2>&1

# Shoots a program's first settled picture. "moving" (the progress dialog,
# never still) shoots once the picture has changed after the first window
# was drawn; text to type is typed into the settled dialog first.
shot() {  # program, output name, settled | moving, text to type
    wine explorer /desktop=shot,640x400 "$1" </dev/null >/dev/null 2>&1 &
    if [ "$3" = moving ]; then
        wine_wait_drawn 640x400
        wine_last_picture=$(wine_picture 640x400)
        wine_wait_changed 640x400
    else
        wine_wait_settled 640x400
    fi
    if [ -n "${4:-}" ]; then
        wine_after 640x400 xdotool type --delay 60 "$4"
    fi
    import -window root -crop 640x400+0+0 +repage "$out/$2"
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wine_server_start
}

shot "$work/Choose.exe" stub-destination.png settled
shot "$work/Photos.exe" stub-progress.png moving
shot "$downloads/Sample.exe" stub-overwrite.png settled
shot "$work/Secret.exe" stub-password.png settled "open sesame"

# The e-mail request: a SEA the builder makes from a profile, and one mail
# account in the recipient's registry (both removed again afterwards).
profiles=$(wine_profile_folder)
printf '%s\r\n' "Tolvex Profile, 1.0.0" "PANEL_ID=prop" "SEA_TARGET=Place created SEA in same folder as archive" \
    "DIALOG_TITLE=Summer photos" "EXPANSION_PATH=<Recipient's Temp Folder>\\Summer" \
    "ALLOW_RECIPIENT_TO_SET_PATH=UNCHECKED" "CREATE_PATH_IF_REQUIRED=CHECKED" "PANEL_END" \
    "PANEL_ID=emal" "INCLUDE_EMAIL=CHECKED" \
    "EMAIL_REQUEST_REQUIRED=requested" "EMAIL_BEFORE_AFTER=before" "EMAIL_TO=<0><Pat Smith><pat@example.com>" \
    "EMAIL_SUBJECT=Opened" "EMAIL_MSG_START" "^E was expanded on ^D." "EMAIL_MSG_END" \
    "EMAIL_CC_RECIPIENT=CHECKED" "PANEL_END" >"$profiles/Stub Screenshot.txt"
cp "$build/win32/fixtures/python_three.zip" "$work/Summer.zip"
account='HKCU\Software\Microsoft\Internet Account Manager\Accounts\00000001'
for value in "SMTP Server=mail.example.org" "SMTP Display Name=Robin Reader" "SMTP Email Address=robin@example.org"; do
    wine reg add "$account" /v "${value%%=*}" /d "${value#*=}" /f </dev/null >/dev/null 2>&1
done
wine "$build/win32/builder/tolvex.exe" "Z:$(printf '%s' "$work/Summer.zip" | tr '/' '\\')" -quiet -profile "Stub Screenshot" \
    </dev/null >/dev/null 2>&1
rm -f "$profiles/Stub Screenshot.txt"
shot "$work/Summer.exe" stub-email.png settled
wine reg delete 'HKCU\Software\Microsoft\Internet Account Manager' /f </dev/null >/dev/null 2>&1 || true
echo "screenshots in $out"
