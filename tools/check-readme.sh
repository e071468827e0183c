#!/usr/bin/env bash
# Keeps the README true to the code: every message of its troubleshooting table must still be
# written somewhere in the sources, and its version must be the project's.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
table=$(awk '/^### Troubleshooting/ { on = 1; next } /^#/ { on = 0 } on && /^\| `/' README.md)
if [ -z "$table" ]; then
    echo "README.md: no troubleshooting table found"
    exit 1
fi
while IFS= read -r row; do
    message=$(printf '%s\n' "$row" | sed -n 's/^| `\([^`]*\)`.*/\1/p')
    if ! grep -rqF -- "$message" src include; then
        echo "README.md: \"$message\" is no longer written by the code"
        status=1
    fi
done <<<"$table"

# Every game version the guides name, dotted or in a file name, is the one the plugin is built for.
game=$(sed -n 's/^set(CORBELWICK_GAME_VERSION \([0-9.]*\))$/\1/p' CMakeLists.txt)
game_dashed=${game//./-}
for guide in README.md docs/guide.*.md tools/versionlib/README.md; do
    [ -e "$guide" ] || continue
    for named in $(grep -oE '\b[0-9]+[.-][0-9]+[.-][0-9]+[.-][0-9]+\b' "$guide" | sort -u); do
        if [ "$named" != "$game" ] && [ "$named" != "$game_dashed" ]; then
            echo "$guide: names game version $named, but the plugin is built for $game"
            status=1
        fi
    done
done

version=$(sed -n 's/^project(Corbelwick VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' CMakeLists.txt)
if ! grep -q "^Version $version " README.md; then
    echo "README.md: its version is not the project's, $version"
    status=1
fi
if ! grep -q "^## $version " CHANGELOG.md; then
    echo "CHANGELOG.md: no entry for the project's version, $version"
    status=1
fi
exit $status
