#!/usr/bin/env bash
# Round trips of the migration scripts on a throwaway PostgreSQL server. For each pair of
# revisions, the deployed one's install script followed by the migration that `morvane diff`
# writes must leave the catalog that the new revision's install script leaves on an empty
# database: tables, columns with their types and nullability, keys, foreign keys, indexes and
# comments. Column positions are left out of the comparison: a column added later comes last.
# The pairs: the template against each revision of tests/migrate/revisions.sh, both ways, the
# template against itself, and a generated project of 300 entities against a mutated copy, both
# ways. Each pair runs twice: with the script of `diff OLD NEW`, and with that of `diff --database`
# on the database that OLD's install script made.
#   usage: migrate_test.sh path/to/morvane path/to/morvane_benchgen path/to/templates/project
set -euo pipefail

morvane=$(realpath "$1")
benchgen=$(realpath "$2")
template=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)

source "$(dirname "$0")/server.sh"

# The catalog's rows with their section's name in front and without the column positions, sorted.
catalog() {
    in_database "$1" -At -F '|' -f "$here/catalog.sql" |
        awk -F '|' -v OFS='|' '
            /^== / { kind = $0; sub(/^== /, "", kind); sub(/:.*/, "", kind); next }
            kind == "columns" { $2 = "" }
            { print kind "|" $0 }' |
        LC_ALL=C sort
}

pairs=0
live_pairs=0
# Runs OLD's install script and then NEW's migration in one database, NEW's install script in
# another, and compares the two catalogs.
round_trip() {
    local old=$1 new=$2 what=$3
    "$morvane" diff "$old" "$new" >/dev/null 2>"$work/warnings.txt"
    fresh_database
    local migrated=$db
    in_database "$migrated" -f "$old/target/postgres.sql"
    in_database "$migrated" -f "$new/target/migrations/postgres.sql"
    fresh_database
    in_database "$db" -f "$new/target/postgres.sql"
    catalog "$db" >"$work/want.txt"
    catalog "$migrated" >"$work/got.txt"
    if ! diff -u "$work/want.txt" "$work/got.txt"; then
        echo "$what: the migrated catalog differs from the new revision's (- install, + migrated)" >&2
        exit 1
    fi
    pairs=$((pairs + 1))
}

# Runs OLD's install script in one database and migrates that database itself to NEW with the
# script of `diff --database`; NEW's install script in another; and compares the two catalogs.
live_round_trip() {
    local old=$1 new=$2 what=$3
    fresh_database
    local migrated=$db
    in_database "$migrated" -f "$old/target/postgres.sql"
    "$morvane" diff --database "host=$server_dir user=morvane dbname=$migrated" "$new" \
        >/dev/null 2>"$work/warnings.txt"
    in_database "$migrated" -f "$new/target/migrations/postgres.sql"
    fresh_database
    in_database "$db" -f "$new/target/postgres.sql"
    catalog "$db" >"$work/want.txt"
    catalog "$migrated" >"$work/got.txt"
    if ! diff -u "$work/want.txt" "$work/got.txt"; then
        echo "$what, from the live database: the migrated catalog differs from the new revision's (- install, + migrated)" >&2
        exit 1
    fi
    live_pairs=$((live_pairs + 1))
}

echo "== the template against its revisions"
bash "$here/../migrate/revisions.sh" "$template" "$work/revisions" >"$work/names.txt"
for name in $(cat "$work/names.txt"); do
    printf 'dialects: [postgres]\n' >"$work/revisions/$name/morvane.yml"
    "$morvane" build "$work/revisions/$name" >/dev/null
done
base=$work/revisions/base
for name in $(tail -n +2 "$work/names.txt"); do
    round_trip "$base" "$work/revisions/$name" "base to $name"
    round_trip "$work/revisions/$name" "$base" "$name to base"
    live_round_trip "$base" "$work/revisions/$name" "base to $name"
    live_round_trip "$work/revisions/$name" "$base" "$name to base"
done

live_round_trip "$base" "$base" "base to itself"
if [ "$(wc -l <"$base/target/migrations/postgres.sql")" -ne 2 ] ||
    ! grep -q '^-- Nothing differs: the schema public of the database test_[0-9]* is already that of "base"' \
        "$base/target/migrations/postgres.sql"; then
    echo "The migration of a database to its own revision holds more than its header:" >&2
    cat "$base/target/migrations/postgres.sql" >&2
    exit 1
fi
round_trip "$base" "$base" "base to itself"
if [ "$(wc -l <"$base/target/migrations/postgres.sql")" -ne 2 ] ||
    ! grep -q '^-- Nothing differs' "$base/target/migrations/postgres.sql"; then
    echo "The migration of a revision to itself holds more than its header:" >&2
    cat "$base/target/migrations/postgres.sql" >&2
    exit 1
fi

echo "== a generated project of 300 entities and a mutated copy"
"$benchgen" --out "$work/generated" --entities 300 --dialects postgres
"$benchgen" --out "$work/mutated" --entities 300 --dialects postgres --mutate 7
"$morvane" build "$work/generated" >/dev/null
"$morvane" build "$work/mutated" >/dev/null
round_trip "$work/generated" "$work/mutated" "generated to mutated"
summary=$(sed -n '2p' "$work/mutated/target/migrations/postgres.sql")
warnings=$(wc -l <"$work/warnings.txt")
round_trip "$work/mutated" "$work/generated" "mutated to generated"
live_round_trip "$work/generated" "$work/mutated" "generated to mutated"
live_round_trip "$work/mutated" "$work/generated" "mutated to generated"

echo "PostgreSQL ran $pairs migrations between revisions and $live_pairs from live databases; each left the catalog of the new revision's install script."
echo "Generated to mutated: ${summary#-- } $warnings warnings."
