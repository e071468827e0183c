#!/usr/bin/env bash
# Keeps the players' guides true to the code: every message of the README's troubleshooting table
# must still be written somewhere in the sources, each translated guide's table must quote the
# same messages, every game version a guide names must be the one the plugin is built for,
# versionlib's guide must list every JSON code of the tool, the README's layout table must name
# every file under src/, include/, tools/ and cmake/ and name nothing that is gone, and the README's
# version, the CHANGELOG's entry for it and the archives the guides name must be the project's.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
complain() {
    echo "$1"
    status=1
}

# The backquoted messages that open the rows of a guide's troubleshooting table, in order: the
# players' part of a guide has that one table whose rows begin with "| `".
table_messages() {
    awk '/^## For developers/ { exit } /^\| `/ { print }' "$1" | sed -n 's/^| `\([^`]*\)`.*/\1/p'
}

messages=$(table_messages README.md)
[ -n "$messages" ] || complain "README.md: no troubleshooting table found"
while IFS= read -r message; do
    grep -rqF -- "$message" src include ||
        complain "README.md: \"$message\" is no longer written by the code"
done <<<"$messages"

for guide in docs/guide.*.md; do
    [ -e "$guide" ] || continue
    if [ "$(table_messages "$guide")" != "$messages" ]; then
        complain "$guide: its troubleshooting table does not quote the README's messages, in order"
        diff <(table_messages "$guide") <(echo "$messages") | head -n 10 || true
    fi
done

# Every game version the guides name, dotted or in a file name, is the one the plugin is built for.
game=$(sed -n 's/^set(CORBELWICK_GAME_VERSION \([0-9.]*\))$/\1/p' CMakeLists.txt)
for guide in README.md docs/guide.*.md tools/versionlib/README.md; do
    [ -e "$guide" ] || continue
    for named in $(grep -oE '\b[0-9]+[.-][0-9]+[.-][0-9]+[.-][0-9]+\b' "$guide" | sort -u); do
        [ "$named" = "$game" ] || [ "$named" = "${game//./-}" ] ||
            complain "$guide: names game version $named, but the plugin is built for $game"
    done
done

# Scripts read versionlib's --json by its keys and codes: each one the code names, in lower case
# with underscores, is in the tool's guide, in backquotes (path parts joined with / aside).
while IFS= read -r code; do
    grep -qF -- "\`$code\`" tools/versionlib/README.md ||
        complain "tools/versionlib/README.md: the JSON code or key $code is not listed"
done < <(grep -hE '"[a-z]+(_[a-z0-9]+)+"' tools/versionlib/*/*.cpp tools/versionlib/*/*.h |
    grep -v '/ "' | grep -oE '"[a-z]+(_[a-z0-9]+)+"' | tr -d '"' | sort -u)

# A newcomer finds each file's job in the README's layout table: every file under src/,
# include/, tools/ and cmake/ is named there, in backquotes, and every path a row opens with is
# there still.
layout=$(awk '/^### Layout$/ { on = 1; next } /^### / { on = 0 } on' README.md)
[ -n "$layout" ] || complain "README.md: no layout section found"
while IFS= read -r file; do
    grep -qF -- "\`$file\`" <<<"$layout" ||
        complain "README.md: the layout table does not name $file"
done < <(find src include tools cmake -type f | sort)
while IFS= read -r named; do
    [ -e "$named" ] || complain "README.md: the layout table names $named, which is not there"
done < <(sed -n 's/^| \(`[^|]*\) |.*/\1/p' <<<"$layout" | grep -oE '`[^`]+`' | tr -d '`')

version=$(sed -n 's/^project(Corbelwick VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' CMakeLists.txt)
grep -q "^Corbelwick $version, for Starfield $game " README.md ||
    complain "README.md: it does not say \"Corbelwick $version, for Starfield $game\""
grep -q "^## $version " CHANGELOG.md ||
    complain "CHANGELOG.md: no entry for the project's version, $version"

# Every release archive a guide names is one that tools/package.sh makes for this version.
archives=$(sed -n 's/^names=(\(.*\))$/\1/p' tools/package.sh | tr -d '"' | sed "s/\$version/$version/g")
[ -n "$archives" ] || complain "tools/package.sh: no names=(...) line of the archives' names found"
for guide in README.md docs/guide.*.md tools/versionlib/README.md; do
    [ -e "$guide" ] || continue
    for named in $(grep -oE 'Corbelwick-[A-Za-z-]*[0-9]+(\.[0-9]+)*\.zip' "$guide" | sort -u); do
        grep -qwF -- "$named" <<<"$archives" ||
            complain "$guide: names the archive $named, which is none of the release's ($archives)"
    done
done
exit $status
