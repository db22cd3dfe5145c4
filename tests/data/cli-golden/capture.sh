#!/bin/bash
# Writes the expected outputs of gridlet-cli for every case of cases.tsv
# into expected/: NAME.out (standard output) and, where it is not empty,
# NAME.err (standard error). Run it only when an output is meant to change,
# and review the difference: tests/cli/test_golden.cpp compares against it.
#   tests/data/cli-golden/capture.sh build/bin/gridlet-cli
# cases.tsv: one case a line, tab-separated: name, exit code, the file given
# as standard input ('-' for an empty one), then the arguments; $DATA in an
# argument stands for this folder.
set -euo pipefail
cli=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
rm -rf expected
mkdir expected
while IFS=$'\t' read -r -a fields; do
    name=${fields[0]}
    want=${fields[1]}
    input=${fields[2]}
    args=("${fields[@]:3}")
    args=("${args[@]//\$DATA/$here}")
    [[ $input == - ]] && input=/dev/null
    set +e
    "$cli" "${args[@]}" < "$input" > "expected/$name.out" 2> "expected/$name.err"
    code=$?
    set -e
    [[ -s expected/$name.err ]] || rm "expected/$name.err"
    if [[ $code != "$want" ]]; then
        echo "$name: exit $code, not $want" >&2
        exit 1
    fi
done < cases.tsv
