#!/usr/bin/env bash
# The plugin's cold start in the stand-in game as a ratio to its floor, both timed with the
# performance counter in the same run: the delivery of the post-data-load message, in which the
# plugin decodes the stand-in's address library into a new shared mapping and patches, against
# the first write to each page of a new mapping of the table's size plus the decode alone from a
# copy of the file in memory. Cold runs and floor runs take turns, each a process of its own, and
# the ratio is the median of the ratios of each cold run to the floor run after it, each pair
# taken moments apart, so that the load of a shared machine weighs on both alike. Prints
# `RATIO cold_start_vs_floor <x>` last. Needs a Wine session (tools/wine-session.sh):
#   tools/measure-cold-start.sh BUILD_DIR [RUNS]
set -euo pipefail

build=$(realpath "$1")
runs=${2:-21}
wine=/usr/lib/wine/wine64
game="$build/measure-cold-start/Starfield"
rm -rf "$build/measure-cold-start"
for component in standin plugin; do
    cmake --install "$build" --prefix "$game" --component "$component" >/dev/null
done

# The ticks a run reports on its line "host: <what> <ticks> ticks of <frequency> a second", in
# microseconds.
microseconds() {
    tr -d '\r' | awk -v what="$1" '
        index($0, "host: " what " ") == 1 && / ticks of / {
            for (i = 1; i < NF; ++i) if ($(i + 1) == "ticks") { ticks = $i; frequency = $(i + 3) }
        }
        END { if (frequency == "") exit 1; printf "%.0f\n", ticks * 1000000 / frequency }'
}

median() {
    tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

cold=()
floor=()
for _ in $(seq "$runs"); do
    cold+=("$(cd "$game" && "$wine" Starfield.exe --language fr --time-messages | microseconds "message 2 took")")
    floor+=("$(cd "$game" && "$wine" Starfield.exe --send "" --time-floor | microseconds floor)")
done

ratios=()
for k in "${!cold[@]}"; do
    ratios+=("$(awk -v cold="${cold[$k]}" -v floor="${floor[$k]}" 'BEGIN { printf "%.3f", cold / floor }')")
done
echo "cold start, µs over $runs runs: ${cold[*]} (median $(echo "${cold[*]}" | median))"
echo "its floor, µs over $runs runs:  ${floor[*]} (median $(echo "${floor[*]}" | median))"
printf 'RATIO cold_start_vs_floor %.2f\n' "$(echo "${ratios[*]}" | median)"
