# The project's Wine environment, sourced by every script that runs Windows
# programs (tools/wine-run, tools/test.sh, tools/make_sea.sh,
# builder/make_screenshots.sh, stub/make_screenshots.sh); nothing else sets it.
#
#   . "$top/tools/wine-env.sh"
#   wine_env "$build"              the build tree; its prefix is $build/wine
#   wine_session_start [CLEANUP]   a display and one Wine server until the
#                                  script ends; then CLEANUP (shell text) runs
#   wine_desktop_start N [COMMAND...]  (tests) desktop N beside it: a display,
#                                  prefix and server of its own
#   wine_wait_drawn WxH            (screenshots) waits until a window shows on
#                                  a virtual desktop of that size
#   wine_wait_settled WxH          ... and until the picture stops changing
#   wine_after WxH COMMAND...      runs COMMAND (xdotool key ..., xdotool type
#                                  ...) and waits until the desktop shows its
#                                  effect, settled
#   wine_wait_changed WxH          until the picture differs from
#                                  $wine_last_picture (a progress bar moved)
#   wine_profile_folder            prints the builder's profile folder in the
#                                  prefix, made when missing
#
# The prefix lives in the build tree, never in ~/.wine; no Mono or Gecko
# install prompts (there is no network); Wine's debug output is off.

wine_env() {
    export WINEPREFIX="$1/wine"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=;mshtml="
}

# A new prefix links the user's Desktop, Documents and the like to $HOME.
# Programs under test must write into the prefix, never the real home; and
# the home folder's constant changes make the shell's folder browser refresh
# its tree and drop the selection a test has just made.
wine_own_folders() {
    for folder in "$WINEPREFIX"/drive_c/users/*/*; do
        if [ -L "$folder" ]; then
            rm -f "$folder" && mkdir -p "$folder"
        fi
    done
}

# Wine draws caption buttons with its Marlett font and dialogs in "MS Shell
# Dlg" (Tahoma), but Wine 8 does not load the TrueType fonts of Debian's
# fonts-wine from the package's folder: without copies in the prefix every
# title bar shows "0 1 r" and dialogs another font than a person sees.
wine_fonts() {
    fonts="$WINEPREFIX/drive_c/windows/Fonts"
    [ -d "$fonts" ] || return 0
    for font in /usr/share/wine/fonts/*.ttf; do
        [ -f "$font" ] && [ ! -f "$fonts/${font##*/}" ] && cp "$font" "$fonts/"
    done
    return 0
}

# Makes the prefix the first time (about 15 s); later calls cost a file test.
wine_prefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        wine wineboot </dev/null >/dev/null 2>&1
        wine_own_folders
    fi
    wine_fonts
}

# Starts the persistent server and brings the prefix up to date. Every
# standard stream is on /dev/null: Wine's background services would
# otherwise inherit a test runner's output pipe, and the runner would wait
# for them forever.
wine_server_start() {
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot </dev/null >/dev/null 2>&1
    wine_own_folders
    wine_fonts
}

# A virtual display, unless the caller has one. Xvfb picks a free display
# number itself and writes it to the given descriptor once it accepts
# connections, so Wine never starts before the display is there.
wine_display() {
    [ -z "${DISPLAY:-}" ] || return 0
    wine_display_number=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$wine_display_number" </dev/null >/dev/null 2>&1 &
    wine_xvfb_pid=$!
    wine_wait=0
    while [ ! -s "$wine_display_number" ]; do
        if ! kill -0 "$wine_xvfb_pid" 2>/dev/null || [ "$wine_wait" -ge 100 ]; then
            rm -f "$wine_display_number"
            echo "wine-env: the virtual display (Xvfb) did not start within 10 s" >&2
            return 1
        fi
        sleep 0.1
        wine_wait=$((wine_wait + 1))
    done
    export DISPLAY=":$(cat "$wine_display_number")"
    rm -f "$wine_display_number"
}

wine_session_start() {
    : "${WINEPREFIX:?wine_env BUILD_TREE comes first}"
    # The clean-up is in place before anything starts, so a display or
    # server that started is stopped whatever fails after it.
    wine_session_cleanup=${1:-}
    trap wine_session_stop EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    wine_display
    wine_server_start
}

# More desktops for the tests (tools/test.sh): desktop N (1, 2, ...) has a
# display, a prefix ($build/wine-N) and a Wine server of its own, so test
# programs that show windows run side by side without sharing a focus or a
# keyboard. tools/wine-run sends a program to a free one
# (TOLVEX_WINE_DISPLAY_N names its display). Their servers start beside the
# main one's: call wine_desktops_wait before using them. The session's end
# stops them with it.
wine_desktop_start() {  # N [COMMAND...]: COMMAND runs in the new prefix once it is up
    wine_desktop=$1
    shift
    wine_main_display=$DISPLAY
    wine_main_xvfb=${wine_xvfb_pid:-}
    unset DISPLAY
    wine_display || return 1
    wine_desktop_pids="${wine_desktop_pids:-} $wine_xvfb_pid"
    wine_desktop_prefixes="${wine_desktop_prefixes:-} $WINEPREFIX-$wine_desktop"
    eval "export TOLVEX_WINE_DISPLAY_$wine_desktop=\$DISPLAY"
    (
        export WINEPREFIX="$WINEPREFIX-$wine_desktop"
        wine_server_start
        for command in "$@"; do
            eval "$command"
        done
    ) &
    wine_desktop_starts="${wine_desktop_starts:-} $!"
    export DISPLAY=$wine_main_display
    wine_xvfb_pid=$wine_main_xvfb
}

wine_desktops_wait() {
    wine_desktops_status=0
    for pid in ${wine_desktop_starts:-}; do
        wait "$pid" || wine_desktops_status=1
    done
    wine_desktop_starts=
    return "$wine_desktops_status"
}

wine_session_stop() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
    for prefix in ${wine_desktop_prefixes:-}; do
        WINEPREFIX=$prefix wineserver -k </dev/null >/dev/null 2>&1 || true
    done
    for pid in ${wine_desktop_pids:-}; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    wine_desktop_prefixes= wine_desktop_pids=
    if [ -n "${wine_xvfb_pid:-}" ]; then
        kill "$wine_xvfb_pid" 2>/dev/null || true
        wait "$wine_xvfb_pid" 2>/dev/null || true
        wine_xvfb_pid=
    fi
    eval "${wine_session_cleanup:-}"
}

# Runs COMMAND every quarter second until it succeeds, up to 60 s; then says
# what did not happen. The screenshot waits below are built on it: a fixed
# pause is too short on a busy machine and too long on an idle one.
wine_until() {  # what did not happen, COMMAND...
    wine_missed=$1
    shift
    wine_wait=0
    while [ "$wine_wait" -lt 240 ]; do
        "$@" && return 0
        sleep 0.25
        wine_wait=$((wine_wait + 1))
    done
    echo "wine-env: $wine_missed within 60 s" >&2
    return 1
}

# The desktop's picture as a checksum.
wine_picture() {
    import -window root -crop "$1+0+0" +repage rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}

# Screenshot scripts start a program on a virtual desktop of the given size
# ("720x520") at the screen's top left; it has been drawn once the desktop
# shows more than its background colour.
wine_drawn() {
    wine_colours=$(import -window root -crop "$1+0+0" +repage png:- 2>/dev/null | identify -format '%k' - 2>/dev/null) || true
    [ "${wine_colours:-0}" -gt 16 ]
}
wine_wait_drawn() { wine_until "nothing was drawn on the desktop" wine_drawn "$1"; }

# The picture differs from $wine_last_picture (which it then becomes).
wine_changed() {
    wine_now=$(wine_picture "$1")
    [ "$wine_now" != "${wine_last_picture:-}" ] && wine_last_picture=$wine_now
}
wine_wait_changed() { wine_until "the desktop did not change" wine_changed "$1"; }

# Drawn, and two looks a quarter second apart see the same picture: nothing
# moves any more (a blinking caret only delays this by a blink).
wine_still() { ! wine_changed "$1"; }
wine_wait_settled() {
    wine_wait_drawn "$1" || return 1
    wine_last_picture=$(wine_picture "$1")
    sleep 0.25
    wine_until "the desktop did not stop changing" wine_still "$1"
}

wine_after() {
    wine_size=$1
    shift
    wine_last_picture=$(wine_picture "$wine_size")
    "$@"
    wine_wait_changed "$wine_size" && wine_wait_settled "$wine_size"
}

# The builder's profile folder as the builder finds it under Wine: the
# user's application data, then "Varrow Systems/Tolvex". The tests' twin is
# tests/support/win32/profile_folder.h.
wine_profile_folder() {
    wine_profiles="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Varrow Systems/Tolvex"
    mkdir -p "$wine_profiles"
    printf '%s\n' "$wine_profiles"
}
