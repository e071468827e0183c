#!/bin/sh
# Sets the player's My Games\Starfield in the Wine prefix PREFIX, the one the Windows build finds
# as the Documents known folder and the Linux build as Wine's prefix, to STATE, anew:
#   clean       nothing there
#   data        Corbelwick.dll, from PLUGIN, in the Documents Data folder's SFSE\Plugins
#   log         a log of a start that patched, and SFSE's log naming the plugin
#   unwritable  the log folder on a file system where no file can be made
#   link        the Documents Data folder a symbolic link to the game's Data folder DATA, as
#               Vortex makes it a junction on Windows (Wine makes no junctions)
#   refused     SFSE's log alone, of a start at which Windows refused the plugin (access
#               denied), dated a day ahead so that it is newer than any game folder
#   documents.sh PREFIX STATE [PLUGIN | DATA]
set -eu
prefix=$1 state=$2
documents=
for user in "$prefix"/drive_c/users/*; do
    [ "$(basename "$user")" = Public ] || documents=$user/Documents
done
[ -n "$documents" ] || { echo "documents.sh: no user in $prefix"; exit 1; }
mkdir -p "$documents"
starfield=$documents/My\ Games/Starfield
rm -rf "$starfield"
case $state in
clean) ;;
data)
    mkdir -p "$starfield/Data/SFSE/Plugins"
    cp "$3" "$starfield/Data/SFSE/Plugins/Corbelwick.dll"
    ;;
log)
    mkdir -p "$starfield/SFSE/Logs"
    printf '[2026-12-30 20:00:00.001] [SFSE] [info] [Main.cpp:54] loaded\r\n[2026-12-30 20:00:09.250] [SFSE] [info] [PatchSequence.cpp:141] [HandleOnPostDataLoad] patching done.\r\n' \
        >"$starfield/SFSE/Logs/Corbelwick.log"
    printf 'checking plugin Data\\SFSE\\Plugins\\Corbelwick.dll\r\nsomething else\r\nplugin Data\\SFSE\\Plugins\\Corbelwick.dll (00000001 Corbelwick 01000000) loaded correctly\r\n' \
        >"$starfield/SFSE/Logs/sfse.txt"
    ;;
unwritable)
    mkdir -p "$starfield/SFSE"
    ln -s /sys "$starfield/SFSE/Logs"
    ;;
link)
    mkdir -p "$starfield"
    ln -s "$3" "$starfield/Data"
    ;;
refused)
    mkdir -p "$starfield/SFSE/Logs"
    printf 'SFSE runtime: initialize\r\nplugin Data\\SFSE\\Plugins\\Corbelwick.dll (00000001 Corbelwick 01000000) couldn'"'"'t load plugin 5 (handle 0)\r\n' \
        >"$starfield/SFSE/Logs/sfse.txt"
    touch -d tomorrow "$starfield/SFSE/Logs/sfse.txt"
    ;;
*)
    echo "documents.sh: unknown state $state"
    exit 1
    ;;
esac
