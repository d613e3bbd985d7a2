#!/bin/sh
# Makes a SEA the way creators script it, without any window:
#   tolvex.exe "archive.zip" -quiet -profile Sample
# Installs what is missing, builds everything, writes the profile "Sample"
# into the Wine prefix's profile folder, runs the builder under Wine and
# prints where the SEA is. Without an archive argument it takes the tests'
# small sample ZIP (made by Info-ZIP's zip, tests/fixtures/make_fixtures.py).
#
#   tools/make_sea.sh [--run] [--screenshot] [archive.zip | archive.qvx]
#     --run         then runs the SEA under Wine in a scratch folder and lists
#                   what it expanded
#     --screenshot  also saves the builder's main window as
#                   docs/images/builder-general.png
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
run=0
shot=0
archive=""
for arg in "$@"; do
    case "$arg" in
    --run) run=1 ;;
    --screenshot) shot=1 ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "make_sea: unknown option $arg" >&2; exit 2 ;;
    *) archive=$arg ;;
    esac
done

"$top/tools/build.sh"
build=${TOLVEX_BUILD:-$top/build}
tolvex="$build/win32/builder/tolvex.exe"
work="$build/make_sea"
mkdir -p "$work"

if [ -z "$archive" ]; then
    rm -rf "$work/sample"
    mkdir -p "$work/sample"
    cp "$build/fixtures/infozip_sample.zip" "$work/sample/sample.zip"
    archive="$work/sample/sample.zip"
fi
[ -f "$archive" ] || { echo "make_sea: no such archive: $archive" >&2; exit 1; }
archive=$(cd "$(dirname "$archive")" && pwd)/$(basename "$archive")
# The builder takes the archive by its extension, in any letter case.
case $(printf '%s' "$archive" | tr '[:upper:]' '[:lower:]') in
*.zip | *.qvx) ;;
*) echo "make_sea: the archive must be a .zip or .qvx file" >&2; exit 1 ;;
esac

windows_path() { printf 'Z:%s' "$1" | tr '/' '\\'; }

. "$top/tools/wine-env.sh"
wine_env "$build"
wine_session_start

# The profile: the SEA goes beside the archive (never over an existing
# file) and expands silently into a folder beside itself.
profiles=$(wine_profile_folder)
printf '%s\r\n' \
    "Tolvex Profile, 1.0.0" \
    "PANEL_ID=prop" \
    "SEA_TARGET=Place created SEA in same folder as archive" \
    "REPLACE_EXISTING_SEA=UNCHECKED" \
    "DIALOG_TITLE=Tolvex sample" \
    "EXPANSION_PATH=<Folder containing SEA>\\Expanded" \
    "ALLOW_RECIPIENT_TO_SET_PATH=UNCHECKED" \
    "CREATE_PATH_IF_REQUIRED=CHECKED" \
    "PANEL_END" >"$profiles/Sample.txt"

# The new SEA is the one program in the archive's folder that was not there
# before: whole names compared, whatever characters the archive's name has.
folder=$(dirname "$archive")
programs() { find "$folder" -maxdepth 1 -type f -iname '*.exe' -printf '%f\n' | LC_ALL=C sort; }
programs >"$work/before"
start=$(date +%s.%N)
status=0
timeout 120 wine "$tolvex" "$(windows_path "$archive")" -quiet -profile Sample </dev/null >/dev/null 2>&1 || status=$?
# The builder's exit status: 0 made, 1 failed, 2 a bad command line.
case $status in
0) ;;
124) echo "make_sea: the builder did not finish within 120 s" >&2; exit 1 ;;
*) echo "make_sea: the builder failed (exit status $status; is the profile or archive refused?)" >&2; exit 1 ;;
esac
programs | LC_ALL=C comm -13 "$work/before" - >"$work/new"
case $(wc -l <"$work/new") in
1) ;;
0) echo "make_sea: the builder reported success but made no new program in $folder" >&2; exit 1 ;;
*) echo "make_sea: more than one new program in $folder:" $(cat "$work/new") >&2; exit 1 ;;
esac
sea="$folder/$(cat "$work/new")"
printf 'SEA: %s\n     (%s, %s bytes, built in %.1f s)\n' "$sea" "$(windows_path "$sea")" \
    "$(stat -c %s "$sea")" "$(awk "BEGIN { print $(date +%s.%N) - $start }")"
# The host tool reads the block back with the stubs' own library.
seatool="$build/host/tools/seatool/seatool"
if [ -x "$seatool" ]; then
    "$seatool" info "$sea" | sed 's/^/  /'
fi

if [ "$run" = 1 ]; then
    scratch="$work/run"
    rm -rf "$scratch"
    mkdir -p "$scratch"
    cp "$sea" "$scratch/"
    timeout 120 wine "$(windows_path "$scratch/$(basename "$sea")")" </dev/null >/dev/null 2>&1
    echo "Expanded by running it in $scratch:"
    (cd "$scratch" && find Expanded -print | sort | sed 's/^/  /')
fi

if [ "$shot" = 1 ]; then
    mkdir -p "$top/docs/images"
    wine explorer /desktop=tolvex,720x520 "$tolvex" "$(windows_path "$archive")" </dev/null >/dev/null 2>&1 &
    desktop=$!
    wine_wait_settled 720x520
    import -window root -crop 720x520+0+0 "$top/docs/images/builder-general.png"
    kill "$desktop" 2>/dev/null || true
    echo "Screenshot: $top/docs/images/builder-general.png"
fi
