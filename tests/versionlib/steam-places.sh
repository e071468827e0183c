#!/bin/sh
# Runs COMMAND with Steam's folder in the registry of the Wine prefix PREFIX set to STEAM_PATH
# (HKCU\Software\Valve\Steam SteamPath; none: no such key) and the Xbox app's folder on the
# prefix's drive C:, C:\XboxGames\Starfield\Content, a link to the game folder XBOX_GAME (none:
# no such folder), then removes both whatever COMMAND did, so that no test's places are left for
# the next. A drive of its own would be seen only by a Wine server started after it was made.
# REG is the emulator's command line for Wine's reg.
#   steam-places.sh PREFIX STEAM_PATH XBOX_GAME REG... -- COMMAND...
set -u
prefix=$1 steam_path=$2 xbox_game=$3
shift 3
reg=""
while [ "$1" != -- ]; do
    reg="$reg '$1'"
    shift
done
shift

reset() {
    eval "$reg reg delete 'HKCU\\Software\\Valve' /f" >/dev/null 2>&1
    rm -rf "$prefix/drive_c/XboxGames"
}
trap reset EXIT
reset
if [ "$steam_path" != none ]; then
    eval "$reg reg add 'HKCU\\Software\\Valve\\Steam' /v SteamPath /t REG_SZ /d '$steam_path' /f" \
        >/dev/null || exit 2
fi
if [ "$xbox_game" != none ]; then
    mkdir -p "$prefix/drive_c/XboxGames/Starfield" &&
        ln -s "$xbox_game" "$prefix/drive_c/XboxGames/Starfield/Content" || exit 2
fi
"$@"
