#!/usr/bin/env bash
# Builds the release twice, in two fresh build trees, and fails unless the DLLs and the archives
# are byte for byte the same.
set -euo pipefail
cd "$(dirname "$0")/.."

for run in 1 2; do
    rm -rf "build/reproducible-$run"
    cmake --preset mingw -B "build/reproducible-$run" >/dev/null
    tools/package.sh "build/reproducible-$run" "build/reproducible-$run/dist" >/dev/null
done
cmp build/reproducible-1/Corbelwick.dll build/reproducible-2/Corbelwick.dll
cmp build/reproducible-1/dist/*.zip build/reproducible-2/dist/*.zip
echo "reproducible: $(cat build/reproducible-1/dist/SHA256SUMS)"
