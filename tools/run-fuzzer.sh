#!/usr/bin/env bash
# Runs the address-library fuzzer for a while: run-fuzzer.sh BUILD_DIR [SECONDS]
#
# The fuzzer works on a copy of the seed corpus under BUILD_DIR, so the committed seeds stay as
# they are while the inputs it finds accumulate from run to run. Exits non-zero when it found a
# crash or a broken property; the input that caused it is left in BUILD_DIR/fuzz-run/artifacts.
set -euo pipefail

build_dir=${1:?usage: run-fuzzer.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fuzzer=$build_dir/tests/fuzz/address_library_fuzzer
run_dir=$build_dir/fuzz-run

if [ ! -x "$fuzzer" ]; then
    echo "run-fuzzer.sh: $fuzzer is not built (cmake --build --preset fuzz)" >&2
    exit 2
fi

mkdir -p "$run_dir/corpus"
rm -rf "$run_dir/artifacts"
mkdir -p "$run_dir/artifacts"
cp "$source_dir"/tests/fuzz/corpus/* "$run_dir/corpus/"

log=$run_dir/fuzzer.log
echo "Fuzzing for ${seconds}s; corpus $run_dir/corpus, log $log"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$run_dir/artifacts/" "$run_dir/corpus" >"$log" 2>&1 || status=$?

artifacts=("$run_dir"/artifacts/*)
if [ "$status" -ne 0 ] || [ -e "${artifacts[0]}" ]; then
    # The sanitizer's or the property's report and the input it saved.
    tail -n 60 "$log"
    echo "run-fuzzer.sh: the fuzzer failed (exit $status); inputs in $run_dir/artifacts:" >&2
    ls -l "$run_dir/artifacts" >&2
    exit 1
fi

# The final coverage line and the statistics libFuzzer prints on exit.
grep -E '^#[0-9]+[[:space:]]+DONE' "$log" || true
grep -E '^stat::' "$log"
