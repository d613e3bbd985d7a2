#!/bin/sh
# Gives the test prefix a desktop folder of its own. Wine links the
# recipient's desktop to $HOME: tests would then write into the real home
# folder, and its constant changes make the shell's folder browser refresh
# its tree and drop the selection the stub has just made.
# Usage: own_desktop.sh DEFAULT_PREFIX (WINEPREFIX wins when set).
set -eu
prefix=${WINEPREFIX:-$1}
for desktop in "$prefix"/drive_c/users/*/Desktop; do
    if [ -L "$desktop" ]; then
        rm "$desktop"
        mkdir "$desktop"
    fi
done
