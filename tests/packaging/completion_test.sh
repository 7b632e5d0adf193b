#!/usr/bin/env bash
# Completes command lines with the bash completion of morvane, as bash does on Tab, and compares
# the candidates with those the program's help shows.
#   usage: completion_test.sh path/to/morvane path/to/completion
set -euo pipefail
morvane=$1
completion=$2

work=$(mktemp -d -t morvane-completion.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir docs_old models
touch data.yaml model.txt

# shellcheck source=/dev/null
source "$completion"
registered=$(complete -p morvane)
if [ "$registered" != "complete -F _morvane morvane" ]; then
    echo "The completion registers: $registered" >&2
    exit 1
fi

# The candidates for the last word of a command line, sorted, on one line.
candidates() {
    COMP_WORDS=("$morvane" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _morvane "$morvane" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

failures=0
while IFS='|' read -r line want; do
    read -ra words <<<"$line"
    # An empty last word: the cursor after a blank.
    [[ $line == *' ' || -z $line ]] && words+=("")
    got=$(candidates "${words[@]}")
    if [ "$got" != "$want" ]; then
        echo "morvane $line<Tab>: got '$got', want '$want'" >&2
        failures=$((failures + 1))
    fi
done <<'CASES'
|build check diff docs import init validate
d|diff docs
-|--help --version -h
--version |build check diff docs import init validate
init -|--help --yes -h -y
import -|--help --jobs --schema --yes -h -j -y
import --schema |
build --|--help --jobs --strict
check --|--format --help --jobs --strict
check -j |
check --format |
docs --jobs |
build -j 4 |docs_old models
build -j 4 --|--help --jobs --strict
diff docs_old |docs_old models
validate |data.yaml docs_old model.txt models
validate m|model.txt models
nosuchcommand |
CASES
[ "$failures" -eq 0 ]
