#!/usr/bin/env bash
# Runs the fuzzers for a while, SECONDS in all: run-fuzzer.sh BUILD_DIR [SECONDS]
#
# The address-library decoder, the largest of the four, gets half of the time, and the reader of
# version resources, the reader of Steam's list of libraries and the readers of Mod Organizer 2's
# files a third each of the rest (a second at least). Each fuzzer works on a copy of its seed
# corpus under BUILD_DIR/fuzz-run/NAME, so the committed seeds stay as they are while the inputs
# it finds accumulate from run to run. Exits non-zero when one found a crash or a broken property;
# the input that caused it is left in BUILD_DIR/fuzz-run/NAME/artifacts.
set -euo pipefail

build_dir=${1:?usage: run-fuzzer.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

version_resource_seconds=$((seconds / 6 > 0 ? seconds / 6 : 1))
steam_libraries_seconds=$version_resource_seconds
mo2_files_seconds=$version_resource_seconds
rest=$((seconds - version_resource_seconds - steam_libraries_seconds - mo2_files_seconds))
address_library_seconds=$((rest > 0 ? rest : 1))

# run_fuzzer NAME SEED_CORPUS SECONDS
run_fuzzer() {
    local name=$1 seeds=$2 time=$3
    local fuzzer=$build_dir/tests/fuzz/${name}_fuzzer
    local run_dir=$build_dir/fuzz-run/$name
    if [ ! -x "$fuzzer" ]; then
        echo "run-fuzzer.sh: $fuzzer is not built (cmake --build --preset fuzz)" >&2
        exit 2
    fi

    mkdir -p "$run_dir/corpus"
    rm -rf "$run_dir/artifacts"
    mkdir -p "$run_dir/artifacts"
    cp "$seeds"/* "$run_dir/corpus/"

    local log=$run_dir/fuzzer.log
    echo "Fuzzing $name for ${time}s; corpus $run_dir/corpus, log $log"
    local status=0
    # libFuzzer ends the campaign after its time and an input after 10 s; the outer limit stops
    # a fuzzer that hangs outside both, in its start or its exit, with status 124 or 137.
    timeout --kill-after=10 $((time + 60)) \
        "$fuzzer" -max_total_time="$time" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$run_dir/artifacts/" "$run_dir/corpus" >"$log" 2>&1 || status=$?

    local artifacts=("$run_dir"/artifacts/*)
    if [ "$status" -ne 0 ] || [ -e "${artifacts[0]}" ]; then
        # The sanitizer's or the property's report and the input it saved.
        tail -n 60 "$log"
        echo "run-fuzzer.sh: the $name fuzzer failed (exit $status); inputs in $run_dir/artifacts:" >&2
        ls -l "$run_dir/artifacts" >&2
        exit 1
    fi

    # The final coverage line and the statistics libFuzzer prints on exit.
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" || true
    grep -E '^stat::' "$log"
}

run_fuzzer address_library "$source_dir/tests/fuzz/corpus" "$address_library_seconds"
run_fuzzer version_resource "$source_dir/tests/fuzz/version_resource_corpus" \
    "$version_resource_seconds"
run_fuzzer steam_libraries "$source_dir/tests/fuzz/steam_libraries_corpus" \
    "$steam_libraries_seconds"
run_fuzzer mo2_files "$source_dir/tests/fuzz/mo2_files_corpus" "$mo2_files_seconds"
# The reader of .GamingRoot is small: a few seconds cover it, outside the shares above.
run_fuzzer gaming_root "$source_dir/tests/versionlib/gaming-root" 5
