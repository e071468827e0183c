#!/usr/bin/env bash
# Runs the stand-in game with the built plugin under Wine and shows what happened: the stand-in's
# report, then the plugin's log. Needs a Wine session (tools/wine-session.sh):
#   tools/demo.sh BUILD_DIR [STAND-IN ARGUMENTS...]
set -euo pipefail

build=$(realpath "$1")
shift
game="$build/demo/Starfield"

# A game folder as a player's: the stand-in's program, the plugin where SFSE looks for it.
rm -rf "$build/demo"
for component in standin plugin; do
    cmake --install "$build" --prefix "$game" --component "$component" >/dev/null
done

echo "== The stand-in game and host, started in $game"
status=0
(cd "$game" && /usr/lib/wine/wine64 Starfield.exe "$@") || status=$?
echo "== Exit code: $status"

log=$(find -L "$WINEPREFIX/drive_c/users" -path '*/Documents/My Games/Starfield/SFSE/Logs/Corbelwick.log' 2>/dev/null | head -n 1)
if [ -n "$log" ]; then
    echo "== The plugin's log, $log"
    tr -d '\r' <"$log"
else
    echo "== The plugin wrote no log file"
fi
exit "$status"
