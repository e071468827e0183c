#!/usr/bin/env bash
# Builds the release archives from a configured mingw build tree:
#   tools/package.sh BUILD_DIR OUT_DIR
# OUT_DIR then holds, and SHA256SUMS lists:
#   Corbelwick-<version>.zip          Data/SFSE/Plugins/ with the plugin and the players' guides,
#                                     the one folder a mod manager deploys or a player copies into
#                                     the game's folder
#   Corbelwick-tools-<version>.zip    versionlib.exe, the address-library checker, and its guide
#                                     beside versionlib, the same checker for Linux and the Deck
#   Corbelwick-symbols-<version>.zip  the debug information the programs were stripped of
# Each archive depends only on its files: fixed time stamps and permissions, a sorted file list
# and no extra attributes.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
out=$(realpath -m "$2")
version=$(cat "$build/generated/release-version.txt")
objcopy=x86_64-w64-mingw32-objcopy

cmake --build "$build" --target Corbelwick versionlib
# versionlib for Linux and the Steam Deck, static, from a tree of its own inside this one.
(cd "$source_dir" && cmake --preset linux -B "$build/linux" >/dev/null)
cmake --build "$build/linux" --target versionlib

# The time of the last commit, or a fixed one outside a git checkout: the archives' time stamps,
# and the one objcopy writes into the stripped programs' headers.
epoch=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 1798675200)
export SOURCE_DATE_EPOCH=$epoch

# The archives' folders as the build trees' install rules lay them out: the plugin's part of the
# game folder, and the tools, the Linux program beside the Windows one.
stage="$build/package"
rm -rf "$stage"
install_into() { cmake --install "$1" --prefix "$2" --component "$3" >/dev/null; }
install_into "$build" "$stage/main" plugin
install_into "$build" "$stage/tools" tools
install_into "$build/linux" "$stage/tools" tools
plugins="$stage/main/Data/SFSE/Plugins"
mkdir -p "$stage/symbols"

# The guides as text files for Windows, lines that fit Notepad's window, CRLF line ends and a
# UTF-8 byte-order mark.
guide_text() { python3 "$source_dir/tools/render-guide.py" "$1" "$2"; }

# The shipped programs without their debug information, which goes to the symbols archive; each
# names its debug file, so that debuggers and addr2line find the functions and lines again.
strip_staged() {
    local binary=$1
    local debug="$stage/symbols/$(basename "$binary").debug"
    "$objcopy" --only-keep-debug "$binary" "$debug"
    "$objcopy" --strip-all --add-gnu-debuglink="$debug" "$binary"
    if x86_64-w64-mingw32-objdump -h "$binary" | grep -q ' \.debug_'; then
        echo "package.sh: $binary still carries debug sections" >&2
        exit 1
    fi
}
strip_staged "$plugins/Corbelwick.dll"
strip_staged "$stage/tools/versionlib.exe"
strip_staged "$stage/tools/versionlib"

# The players' guide is the README up to its developers' part; the translations stand beside it.
awk '/^## For developers/ { exit } { print }' "$source_dir/README.md" >"$stage/guide.md"
guide_text "$stage/guide.md" "$plugins/Corbelwick-README.txt"
for guide in "$source_dir"/docs/guide.*.md; do
    [ -e "$guide" ] || continue
    language=$(basename "$guide" .md)
    guide_text "$guide" "$plugins/Corbelwick-README-${language#guide.}.txt"
done
guide_text "$source_dir/tools/versionlib/README.md" "$stage/tools/versionlib-README.txt"

archive() {
    local folder=$1 zip=$2
    find "$folder" -type d -exec chmod 755 {} +
    find "$folder" -type f -exec chmod 644 {} +
    # The Linux program runs only with its executable bit, which zip keeps.
    find "$folder" -type f -name versionlib -exec chmod 755 {} +
    find "$folder" -exec touch -h -d "@$epoch" {} +
    rm -f "$zip"
    (cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort |
        TZ=UTC zip -X -D -q -@ "$zip")
}
mkdir -p "$out"
names=("Corbelwick-$version.zip" "Corbelwick-tools-$version.zip" "Corbelwick-symbols-$version.zip")
archive "$stage/main" "$out/${names[0]}"
archive "$stage/tools" "$out/${names[1]}"
archive "$stage/symbols" "$out/${names[2]}"
(cd "$out" && sha256sum "${names[@]}" >SHA256SUMS)
ls -l "${names[@]/#/$out/}"
cat "$out/SHA256SUMS"
