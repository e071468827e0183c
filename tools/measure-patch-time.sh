#!/usr/bin/env bash
# Times the plugin's work in the stand-in game, from the post-data-load message to
# "patching done.", as the log's time stamps show it: cold, when the plugin decodes the
# stand-in's address library of half a million entries, and warm, when another process has
# published the table already. Needs a Wine session (tools/wine-session.sh):
#   tools/measure-patch-time.sh BUILD_DIR [RUNS]
set -euo pipefail

build=$(realpath "$1")
runs=${2:-5}
wine=/usr/lib/wine/wine64
game="$build/measure/Starfield"
# A game folder as a player's: the stand-in's program, the plugin where SFSE looks for it.
rm -rf "$build/measure"
for component in standin plugin; do
    cmake --install "$build" --prefix "$game" --component "$component" >/dev/null
done

log() {
    find -L "$WINEPREFIX/drive_c/users" -path '*/Documents/My Games/Starfield/SFSE/Logs/Corbelwick.log' | head -n 1
}

# Milliseconds between the log's first record and its "patching done." record.
elapsed() {
    tr -d '\r' <"$(log)" | awk '
        { split($2, t, /[:.\]]/); ms = ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4] }
        NR == 1 { start = ms }
        /patching done\./ { print ms - start; found = 1 }
        END { if (!found) print "failed" }'
}

measure() {
    (cd "$game" && "$wine" Starfield.exe --language fr "$@" >/dev/null)
    elapsed
}

cold=()
for _ in $(seq "$runs"); do cold+=("$(measure)"); done

# A holder publishes the table and keeps it mapped while the measured runs attach to it.
(cd "$game" && exec "$wine" Starfield.exe --language fr --hold corbelwick-measure >"$build/measure/holder.out") &
holder=$!
until grep -q "host: holding" "$build/measure/holder.out" 2>/dev/null; do sleep 0.1; done
warm=()
for _ in $(seq "$runs"); do warm+=("$(measure --keep-address-library)"); done
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true

echo "post-data-load to patching done, ms over $runs runs"
echo "cold (decodes the address library): ${cold[*]}"
echo "warm (maps the published table):    ${warm[*]}"
