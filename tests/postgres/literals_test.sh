#!/usr/bin/env bash
# Builds a model whose descriptions hold quotes, backslashes (a trailing one, and one before a line
# break), line breaks and non-ASCII text, runs its PostgreSQL script on a throwaway server and
# checks that every comment arrived unchanged; then shows that a NUL in a description, which psql
# would turn into statements, is refused before any script is written.
#   usage: literals_test.sh path/to/morvane
set -euo pipefail

morvane=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

source "$(dirname "$0")/server.sh"

cp -R "$here/literals" "$work/project"
"$morvane" build "$work/project"
"${psql[@]}" -f "$work/project/target/postgres/note.sql"

differing=$("${psql[@]}" -At -F '|' -f "$here/literals.sql")
if [ -n "$differing" ]; then
    echo "These comments differ from their descriptions (table|column|want|got):" >&2
    echo "$differing" >&2
    exit 1
fi
echo "PostgreSQL holds every description unchanged."

# A NUL in a description. psql ends the line at it, so the literal's closing quote is lost and the
# next description runs as statements: this is the script such a model would make, and it drops
# the table.
"${psql[@]}" -c "CREATE TABLE accounts (id integer)"
printf '%s\n' "CREATE TABLE NOTE_NUL (BODY TEXT);" "COMMENT ON TABLE NOTE_NUL IS 'x@';" \
    "COMMENT ON COLUMN NOTE_NUL.BODY IS '''; DROP TABLE accounts; --';" | tr '@' '\0' >"$work/nul.sql"
"${psql[@]}" -1 -f "$work/nul.sql"
if [ -n "$("${psql[@]}" -At -c "SELECT to_regclass('accounts')")" ]; then
    echo "The NUL fixture no longer shows the fault: psql kept the table." >&2
    exit 1
fi
"${psql[@]}" -c "CREATE TABLE accounts (id integer)"

# The model is refused: build writes nothing, check reports it as an error, and nothing runs.
cp -R "$here/nul" "$work/nul"
want="'description' holds a NUL character, which no script can carry to the database; remove it"
status=0
err=$("$morvane" build "$work/nul" 2>&1 >/dev/null) || status=$?
if [ "$status" -ne 1 ] || [ "$err" != "Error: $work/nul/models/note.yaml:2:14: $want" ]; then
    echo "build did not refuse the NUL (status $status): $err" >&2
    exit 1
fi
if [ -e "$work/nul/target" ]; then
    echo "build wrote target/ for a model it refused" >&2
    exit 1
fi
status=0
out=$("$morvane" check "$work/nul" 2>/dev/null) || status=$?
if [ "$status" -ne 1 ] || [ "$out" != "models/note.yaml:2:14: error: $want [name-refused]" ]; then
    echo "check did not report the NUL as an error (status $status): $out" >&2
    exit 1
fi
if [ -z "$("${psql[@]}" -At -c "SELECT to_regclass('accounts')")" ]; then
    echo "The table accounts was dropped." >&2
    exit 1
fi
echo "A NUL in a description is refused before any script is written."
