#!/usr/bin/env bash
# Builds a model whose descriptions hold quotes, backslashes (a trailing one, and one before a line
# break), line breaks and non-ASCII text, runs its PostgreSQL script on a throwaway server and
# checks that every comment arrived unchanged.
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
