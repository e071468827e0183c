#!/usr/bin/env bash
# Runs a command with a Wine server kept up for it in the prefix PREFIX, so that each Windows
# process starts in milliseconds:  tools/wine-session.sh PREFIX COMMAND...
# The prefix gets a home of its own, PREFIX/home: Wine links Documents and the other user folders
# to $HOME, and the tests must not write into the real one.
# The server and wineboot are started with their output detached: left attached, Wine's
# background services would hold the command's pipes open and a caller such as ctest would wait
# for ever.
# The whole session runs without address randomisation, which every process it starts inherits:
# this Wine has no preloader, and a randomised Linux heap now and then lands on the page every
# Windows process maps at 0x7ffe0000, so that the process exits at once.
set -euo pipefail

# ADDR_NO_RANDOMIZE is bit 0x0040000 of the personality.
if (($((0x$(</proc/self/personality) & 0x0040000)) == 0)); then
    exec setarch -R "$BASH" "$0" "$@"
fi

prefix=$(realpath -m "$1")
shift

wine_dir=/usr/lib/wine
export WINEPREFIX="$prefix" HOME="$prefix/home" WINEDEBUG=-all
mkdir -p "$HOME"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # A new prefix: wineboot makes it, and its server winds down, before the session's own
    # server starts, so that no Windows process of the session meets a server on its way out.
    "$wine_dir/wine64" wineboot -i </dev/null >/dev/null 2>&1
    "$wine_dir/wineserver" -w
fi
"$wine_dir/wineserver" -p </dev/null >/dev/null 2>&1 &
trap '"$wine_dir/wineserver" -k >/dev/null 2>&1 || true' EXIT
"$wine_dir/wine64" wineboot </dev/null >/dev/null 2>&1

"$@"
