#!/usr/bin/env bash
# Builds the release in two fresh build trees, side by side, and fails unless every archive comes
# out byte for byte the same:  tools/check-reproducible.sh [TREE [SECOND]]
# Both trees are made here from empty, unless TREE names a configured mingw tree that the caller
# made from empty in the same run (.ci/run's test tree in its fresh clone), which is then the
# first: it saves building the release once more, and is as fresh as the second. SECOND, when
# given, is a tree made from empty in the same run by
#   tools/check-reproducible.sh --make-tree SECOND
# which builds what the release needs, so that a caller may build it beside other work.
set -euo pipefail
cd "$(dirname "$0")/.."

fresh_tree() {
    rm -rf "$1"
    cmake --preset mingw -B "$1" >/dev/null
}
if [ "${1:-}" = --make-tree ]; then
    fresh_tree "$2"
    cmake --build "$2" --target Corbelwick versionlib
    cmake --preset linux -B "$2/linux" >/dev/null
    cmake --build "$2/linux" --target versionlib
    exit 0
fi
first=${1:-build/reproducible-1}
second=${2:-build/reproducible-2}
if [ $# -eq 0 ]; then
    fresh_tree "$first"
fi
if [ $# -lt 2 ]; then
    fresh_tree "$second"
fi

# Each archive set from its own tree's dist folder, so that no file of an earlier run is compared.
rm -rf "$first/dist"
tools/package.sh "$first" "$first/dist" >/dev/null &
first_packaging=$!
tools/package.sh "$second" "$second/dist" >/dev/null &
second_packaging=$!
status=0
wait "$first_packaging" || status=$?
wait "$second_packaging" || status=$?
if [ "$status" -ne 0 ]; then
    echo "check-reproducible.sh: packaging failed (exit $status)" >&2
    exit 1
fi

cmp "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"
for zip in "$first"/dist/*.zip; do
    cmp "$zip" "$second/dist/$(basename "$zip")"
done
echo "reproducible: $first and $second"
cat "$first/dist/SHA256SUMS"
