#!/usr/bin/env bash
# Writes the manual page of morvane, gzipped, from the program's own help: help2man turns the
# top-level help into the page, and the COMMANDS section is made here from each command's help,
# so the page lists what the program accepts and cannot fall behind it.
#   usage: manpage.sh path/to/help2man path/to/morvane PROSE.h2m OUTPUT.1.gz
set -euo pipefail
help2man=$1
morvane=$2
prose=$3
output=$4

work=$(mktemp -d -t morvane-man.XXXXXX)
trap 'rm -rf "$work"' EXIT

# One command's help as *roff: its usage line as a subheading, its description, and each argument
# and option as a tagged paragraph with its names in bold and the kind of value it takes in
# italics. A help option in every command would only repeat the top-level one.
command_to_roff='
    # A backslash or a minus sign as printed, no control character at the start of a line.
    function roff(s) {
        gsub(/\\/, "\\\\e", s)
        gsub(/-/, "\\\\-", s)
        if (s ~ /^[.\047]/) s = "\\&" s
        return s
    }
    function flush(    n, i, name, line) {
        if (names == "" || names == "-h,--help") { names = ""; return }
        print ".TP"
        n = split(names, name, ",")
        line = ""
        for (i = 1; i <= n; i++) line = line (i > 1 ? ", " : "") "\\fB" roff(name[i]) "\\fR"
        if (kind != "") line = line " \\fI" roff(kind) "\\fR"
        print line
        print roff(text)
        names = ""
    }
    NR == 1 { description = $0; next }
    /^Usage: / {
        print ".SS \"" roff(substr($0, 8)) "\""
        print roff(description)
        next
    }
    /^[^ ]/ { flush(); next }
    # An entry: two blanks, its names, one blank and a kind maybe, then a run of blanks.
    /^  [^ ]/ {
        flush()
        entry = substr($0, 3)
        gap = match(entry, /   */)
        left = gap ? substr(entry, 1, gap - 1) : entry
        text = gap ? substr(entry, gap + RLENGTH) : ""
        space = index(left, " ")
        names = space ? substr(left, 1, space - 1) : left
        kind = space ? substr(left, space + 1) : ""
        next
    }
    # A description too long for the column continues on the next line.
    /^    / { sub(/^ +/, ""); text = (text == "" ? $0 : text " " $0) }
    END { flush() }
'

{
    echo '[COMMANDS]'
    "$morvane" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [^ ]/ { print $1 }' |
        while read -r command; do
            "$morvane" "$command" --help | awk "$command_to_roff"
        done
} >"$work/commands.h2m"

# The page's date is the last commit's, not the build's, so that two builds of one commit give
# the same page (help2man reads SOURCE_DATE_EPOCH); a tree without git history keeps the build's.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$(dirname "$prose")" log -1 --format=%ct 2>/dev/null || true)
    [ -n "$SOURCE_DATE_EPOCH" ] && export SOURCE_DATE_EPOCH || unset SOURCE_DATE_EPOCH
fi
name="turn a logical data model into DDL scripts, migrations and documentation"
"$help2man" --no-info --no-discard-stderr --name="$name" --include="$work/commands.h2m" \
    --include="$prose" --output="$work/morvane.1" "$morvane"
mkdir -p "$(dirname "$output")"
gzip -9n <"$work/morvane.1" >"$work/morvane.1.gz"
mv "$work/morvane.1.gz" "$output"
