#!/usr/bin/env bash
# Builds the release twice, in two fresh build trees, and fails unless every archive comes out
# byte for byte the same.
set -euo pipefail
cd "$(dirname "$0")/.."

for run in 1 2; do
    rm -rf "build/reproducible-$run"
    cmake --preset mingw -B "build/reproducible-$run" >/dev/null
    tools/package.sh "build/reproducible-$run" "build/reproducible-$run/dist" >/dev/null
done
cmp build/reproducible-1/dist/SHA256SUMS build/reproducible-2/dist/SHA256SUMS
for zip in build/reproducible-1/dist/*.zip; do
    cmp "$zip" "build/reproducible-2/dist/$(basename "$zip")"
done
echo "reproducible:"
cat build/reproducible-1/dist/SHA256SUMS
