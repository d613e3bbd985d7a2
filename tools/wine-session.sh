# Sourced by scripts that run Windows programs: a virtual X display and one
# persistent Wine server with its prefix inside the build tree. The server is
# started with every standard stream on /dev/null, or test runners would wait
# forever for Wine's background services to close their inherited pipes.

wine_session_start() {
    export WINEPREFIX="${WINEPREFIX:-${TOLVEX_BUILD:-$top/build}/wine}"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=;mshtml="
    if [ -z "${DISPLAY:-}" ]; then
        display=:$(( 90 + $$ % 100 ))
        Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY="$display"
    fi
    # The server needs the prefix folder; wineboot then fills it (about 15 s
    # the first time).
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot </dev/null >/dev/null 2>&1
    # A new prefix links the user's Desktop, Documents and the like to $HOME;
    # programs under test must write into the prefix, never the real home.
    for folder in "$WINEPREFIX"/drive_c/users/*/*; do
        if [ -L "$folder" ]; then
            rm -f "$folder" && mkdir -p "$folder"
        fi
    done
}

wine_session_stop() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
    if [ -n "${xvfb_pid:-}" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
}
