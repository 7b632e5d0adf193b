#!/usr/bin/env bash
# Reads the manual page made at build time as man shows it, and checks it against the program's
# help: the version, the top-level options, and under each command its usage line, description
# and every option.
#   usage: manpage_test.sh path/to/morvane path/to/morvane.1.gz
set -euo pipefail
morvane=$1
page=$2

shown=$(MANWIDTH=100 man --local-file "$page")
failures=0
# expect TEXT WHERE NAME: whether the text WHERE holds the line part TEXT.
expect() {
    if ! grep -qF -- "$1" <<<"$2"; then
        echo "The manual page lacks in $3: $1" >&2
        failures=$((failures + 1))
    fi
}

expect "$("$morvane" --version)" "$shown" "its footer"
expect "morvane - turn a logical data model into DDL scripts" "$shown" "NAME"
for option in $("$morvane" --help | awk '/^  -/ { print $1 }'); do
    expect "$option" "$shown" "OPTIONS"
done
commands=$("$morvane" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  / { print $1 }')
for command in $commands; do
    help=$("$morvane" "$command" --help)
    usage=$(sed -n 's/^Usage: //p' <<<"$help")
    # A command's part: from its usage line as a subheading to the next heading.
    part=$(awk -v heading="   $usage" '
        $0 == heading { on = 1; print; next }
        on && $0 != "" && !/^    / { exit }
        on { print }
    ' <<<"$shown")
    if [ -z "$part" ]; then
        echo "The manual page has no subheading '$usage'" >&2
        failures=$((failures + 1))
        continue
    fi
    expect "$(sed -n 1p <<<"$help")" "$part" "$command"
    # The page shows "-j,--jobs" as "-j, --jobs".
    for option in $(awk '/^  -/ && $1 != "-h,--help" { print $1 }' <<<"$help"); do
        expect "       ${option//,/, }" "$part" "$command"
    done
done
[ -n "$commands" ] || { echo "No command in the help of $morvane" >&2; exit 1; }
[ "$failures" -eq 0 ]
