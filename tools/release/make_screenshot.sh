#!/bin/sh
# Takes the README's picture of Tolvex's setup SEA: its notice, shown once
# the folder it offers is accepted, in Wine's virtual desktop. The setup is
# packed by tools/release.sh from the builds in build/ (both builds needed);
# the run is cancelled at the notice, so nothing is installed.
# Usage: tools/release/make_screenshot.sh [OUTPUT_FOLDER]   (default docs/images)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${TOLVEX_BUILD:-$top/build}
out=$(cd "${1:-$top/docs/images}" && pwd)
work=$(mktemp -d)

"$top/tools/release.sh" --from-build "$build" --out "$work/dist" --allow-dirty >/dev/null 2>&1 ||
    { echo "make_screenshot: tools/release.sh --from-build $build failed" >&2; exit 1; }

. "$top/tools/wine-env.sh"
wine_env "$build"
# On the prefix's drive C, whose tree the folder browser fills far sooner
# than that of Z: (the whole Unix file system).
downloads="$WINEPREFIX/drive_c/Downloads"
wine_session_start 'rm -rf "$work" "$downloads"'
mkdir -p "$downloads"
cp "$work/dist/"tolvex-*-setup.exe "$downloads/"

# The setup's plain dialogs may show fewer colours than wine_wait_drawn
# counts on: any window on the bare desktop (one colour) will do.
size=640x440
shown() {
    colours=$(import -window root -crop "$size+0+0" +repage png:- 2>/dev/null | identify -format '%k' - 2>/dev/null) || true
    [ "${colours:-0}" -gt 4 ]
}
settled() {
    wine_until "the setup showed nothing" shown
    wine_last_picture=$(wine_picture $size)
    sleep 0.25
    wine_until "the setup's window did not settle" wine_still $size
}
wine explorer /desktop=setup,$size "C:\\Downloads\\$(basename "$downloads/"tolvex-*-setup.exe)" </dev/null >/dev/null 2>&1 &
settled
# The folder browser offers Downloads\Tolvex; Return accepts it.
wine_last_picture=$(wine_picture $size)
xdotool key Return
wine_wait_changed $size
settled
import -window root -crop "$size+0+0" +repage "$out/setup-notice.png"
# Esc at the notice ends the run before anything is expanded.
xdotool key Escape
echo "screenshot: $out/setup-notice.png"
