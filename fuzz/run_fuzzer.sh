#!/usr/bin/env bash
# One libFuzzer run of a target, summed up in one line: executions, time,
# executions per second, coverage, crashes and decoded round trips.
#   fuzz/run_fuzzer.sh BUILD TARGET SECONDS MAX_LEN
# The corpus grows in BUILD/corpus/TARGET (seeded from fuzz/corpus/TARGET);
# a crash leaves its input in BUILD/artifacts and makes the run fail.
set -uo pipefail
build=$1 target=$2 seconds=$3 max_len=$4
here=$(cd "$(dirname "$0")" && pwd)
corpus=$build/corpus/$target
artifacts=$build/artifacts
log=$build/logs/$target-$max_len.log
mkdir -p "$corpus" "$artifacts" "$build/logs"
cp -n "$here/corpus/$target"/* "$corpus/" 2>/dev/null || true
before=$(ls "$artifacts" | grep -c "^$target-" || true)
"$build/bin/$target" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$corpus" >"$log" 2>&1
status=$?
after=$(ls "$artifacts" | grep -c "^$target-" || true)
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
round_trips=$(sed -n 's/^decoded round trips: //p' "$log" | tail -1)
rate="-"
[[ -n $runs && -n $time && $time -gt 0 ]] && rate=$((runs / time))
printf '%-12s max_len %-5s %9s executions in %4s s (%5s/s), %s, crashes %d, decoded round trips: %s\n' \
    "$target" "$max_len" "${runs:--}" "${time:--}" "$rate" "${coverage:-cov: -}" "$((after - before))" \
    "${round_trips:-none}"
if [[ $status -ne 0 ]]; then
    echo "$target failed (exit $status); see $log" >&2
    exit 1
fi
