#!/usr/bin/env bash
# Checks generated projects of a few hundred entities, all four dialects selected: without
# foreign-key cycles the check finds no error and passes; with the generator's random
# relationships it warns of the cycles and still passes.
#   usage: check_generated_test.sh path/to/morvane path/to/morvane_benchgen
set -euo pipefail
morvane=$1
benchgen=$2

work=$(mktemp -d -t morvane-check.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$benchgen" --out "$work/acyclic" --entities 300 --no-cycles
if ! "$morvane" check "$work/acyclic" >"$work/acyclic.txt"; then
    grep ': error: ' "$work/acyclic.txt" | head -20 >&2
    echo "check failed on a generated project without cycles" >&2
    exit 1
fi
if grep -q ': error: \|form a cycle' "$work/acyclic.txt"; then
    grep ': error: \|form a cycle' "$work/acyclic.txt" | head -20 >&2
    exit 1
fi
tail -n 1 "$work/acyclic.txt" | grep -q '^0 errors, [0-9]* warnings in 300 model files$'

"$benchgen" --out "$work/cyclic" --entities 300
"$morvane" check "$work/cyclic" >"$work/cyclic.txt"
grep -q 'form a cycle' "$work/cyclic.txt"
echo "check passed both generated projects"
