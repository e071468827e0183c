#!/usr/bin/env bash
# Builds the release archive from a configured mingw build tree:
#   tools/package.sh BUILD_DIR OUT_DIR
# OUT_DIR/Corbelwick-<version>.zip holds the layout mod managers install as it is, and
# OUT_DIR/SHA256SUMS its checksum. The archive depends only on its files: fixed time stamps and
# permissions, a sorted file list and no extra attributes.
set -euo pipefail

build=$(realpath "$1")
out=$(realpath -m "$2")
version=$(cat "$build/generated/release-version.txt")
name="Corbelwick-$version"

cmake --build "$build" --target Corbelwick versionlib

stage="$build/package/$name"
rm -rf "$build/package"
mkdir -p "$stage/Data/SFSE/Plugins" "$stage/tools"
cp "$build/Corbelwick.dll" "$stage/Data/SFSE/Plugins/"
cp "$build/versionlib.exe" "$stage/tools/"
cp "$build/generated/Corbelwick-README.txt" "$stage/"

# The time of the last commit, or a fixed one outside a git checkout.
epoch=$(git -C "$(dirname "$0")/.." log -1 --format=%ct 2>/dev/null || echo 1798675200)
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
find "$stage" -exec touch -h -d "@$epoch" {} +

mkdir -p "$out"
rm -f "$out/$name.zip"
(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort |
    TZ=UTC zip -X -D -q -@ "$out/$name.zip")
(cd "$out" && sha256sum "$name.zip" >SHA256SUMS)
echo "$out/$name.zip"
cat "$out/SHA256SUMS"
