#!/usr/bin/env bash
# Round trips through `morvane import` on a throwaway PostgreSQL server. A schema is loaded into a
# database, imported into a project, the project built, and its install script run on an empty
# database; then the two catalogs are compared (import/catalog.sql), and the import of the second
# database must give model files that build into the same scripts byte for byte. The schemas: the
# template's, a generated project of 300 entities, and import/shop.sql, written by hand with what
# the model holds and what it does not, whose catalog differs where import/shop.lost (rows of the
# loaded schema missing after the round trip) and import/shop.added (rows it gained) say; and the
# project of keys/, which uses every key of a model. Last,
# the failures: a wrong password, an unknown host, a missing schema, a database without tables.
#   usage: import_test.sh path/to/morvane path/to/morvane_benchgen path/to/templates/project
set -euo pipefail

morvane=$(realpath "$1")
benchgen=$(realpath "$2")
template=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)

source "$(dirname "$0")/server.sh"

fail() {
    echo "$*" >&2
    exit 1
}
# The catalog's rows with their section's name in front, sorted.
catalog() {
    in_database "$1" -At -F '|' -f "$here/import/catalog.sql" |
        awk '/^== / { kind = substr($2, 1, length($2) - 1); next } { print kind "|" $0 }' |
        LC_ALL=C sort
}
connection() {
    echo "host=$server_dir user=morvane dbname=$1"
}
# Builds the project in FOLDER and runs its install script on a new database, whose name it
# leaves in `db`.
install() {
    "$morvane" build "$1" >/dev/null 2>&1 || "$morvane" build "$1"
    fresh_database
    in_database "$db" -f "$1/target/postgres.sql"
}
# Imports the database NAME into the new project folder FOLDER (named shop, so that the install
# scripts' headers are alike), keeping what import printed in FOLDER.out.
import_into() {
    mkdir -p "$2"
    "$morvane" import "$(connection "$1")" "$2" >"$2.out"
}
# The import of the database that FOLDER's install script made builds into FOLDER's scripts.
expect_idempotent() {
    local folder=$1 again=$2
    import_into "$db" "$again"
    "$morvane" build "$again" >/dev/null 2>&1 || true
    diff -r "$folder/target/postgres" "$again/target/postgres" ||
        fail "$folder: the scripts of the second import differ from the first's"
    cmp "$folder/target/postgres.sql" "$again/target/postgres.sql" ||
        fail "$folder: the install script of the second import differs from the first's"
}

# Each table's script of the project ORIGINAL, with the sed EDIT applied, is the script of its
# table in the project IMPORTED: the models are other files, named after the tables, so the
# install scripts take the tables in another order.
expect_same_scripts() {
    local label=$1 original=$2 imported=$3 edit=$4 script table
    for script in "$original"/target/postgres/*.sql; do
        table=$(sed -n 's/^CREATE TABLE \([^ ]*\) (/\1/p' "$script" | tr 'A-Z' 'a-z')
        diff -u <(sed "$edit" "$script") "$imported/target/postgres/$table.sql" ||
            fail "$label: the script of $table differs from the original's"
    done
}

# The project PROJECT (in a folder named shop) that uses only what a model holds: its install
# script loaded, imported with nothing skipped, the import's install script loaded into a fresh
# database gives the same catalog, each table's script is the original's (with the sed EDIT
# applied to the original), and a second import builds the same scripts. `loaded` is left naming
# the database that the original made.
expect_round_trip() {
    local label=$1 project=$2 edit=$3
    local imported=${project%/shop}-imported/shop
    install "$project"
    loaded=$db
    import_into "$loaded" "$imported"
    [ "$(tail -n 1 "$imported.out")" = "nothing skipped" ] ||
        fail "$label: import printed: $(cat "$imported.out")"
    install "$imported"
    diff -u <(catalog "$loaded") <(catalog "$db") ||
        fail "$label: the catalogs differ (- loaded, + imported)"
    expect_same_scripts "$label" "$project" "$imported" "$edit"
    expect_idempotent "$imported" "${project%/shop}-again/shop"
}

echo "== the template"
mkdir -p "$work/template"
cp -R "$template" "$work/template/shop"
printf 'dialects: [postgres]\n' >"$work/template/shop/morvane.yml"
install "$work/template/shop"
loaded=$db
import_into "$loaded" "$work/imported/shop"
[ "$(cat "$work/imported/shop.out")" = "Imported 3 tables of the schema public from the database $loaded as morvane on host $server_dir, port 5432 into $work/imported/shop
nothing skipped" ] || fail "import printed: $(cat "$work/imported/shop.out")"
install "$work/imported/shop"
diff -u <(catalog "$loaded") <(catalog "$db") || fail "template: the catalogs differ (- loaded, + imported)"
# The same tables in the same order, since the tables' names sort as the entities' do: the same
# install script, the template's own.
cmp "$work/template/shop/target/postgres.sql" "$work/imported/shop/target/postgres.sql" ||
    fail "template: the imported project's install script differs from the template's"
expect_idempotent "$work/imported/shop" "$work/again/shop"

echo "== a generated project of 300 entities"
# Every logical type of the shipped type standard, which import writes too.
"$benchgen" --out "$work/generated/shop" --entities 300 --dialects postgres \
    --types "$template/standards/types.yml" >/dev/null
expect_round_trip generated "$work/generated/shop" ''

echo "== a hand-written schema"
fresh_database
loaded=$db
in_database "$loaded" -f "$here/import/shop.sql"
import_into "$loaded" "$work/shop-imported/shop"
tail -n 1 "$work/shop-imported/shop.out" | diff -u "$here/import/shop.summary" - ||
    fail "shop: the summary differs"
install "$work/shop-imported/shop"
catalog "$loaded" >"$work/shop-loaded.txt"
catalog "$db" >"$work/shop-rebuilt.txt"
comm -23 "$work/shop-loaded.txt" "$work/shop-rebuilt.txt" | diff -u "$here/import/shop.lost" - ||
    fail "shop: other rows of the loaded schema are missing after the round trip"
comm -13 "$work/shop-loaded.txt" "$work/shop-rebuilt.txt" | diff -u "$here/import/shop.added" - ||
    fail "shop: the round trip added other rows"
expect_idempotent "$work/shop-imported/shop" "$work/shop-again/shop"

echo "== every key of a model"
# The project of tests/postgres/keys with the shipped type standard, whose types import writes:
# the rebuilt catalog is the loaded one, and every table's script is the original's but for the
# original's explicit ON DELETE NO ACTION, which the catalog holds as no rule at all.
mkdir -p "$work/keys"
cp -R "$here/keys" "$work/keys/shop"
cp "$template/standards/types.yml" "$work/keys/shop/standards/"
printf 'dialects: [postgres]\n' >"$work/keys/shop/morvane.yml"
expect_round_trip keys "$work/keys/shop" 's/ ON DELETE NO ACTION$//'

echo "== a folder that is not empty"
mkdir "$work/busy"
echo "notes" >"$work/busy/notes.txt"
if "$morvane" import "$(connection "$loaded")" "$work/busy" <<<"n" >"$work/busy.out" 2>"$work/busy.err"; then
    fail "import went on after the answer no"
fi
[ "$(cat "$work/busy.out")" = "$work/busy is not empty. Continue? [y/N]: " ] &&
    [ "$(cat "$work/busy.err")" = "Aborted!" ] || fail "import asked: $(cat "$work/busy.out" "$work/busy.err")"
[ "$(ls -A "$work/busy")" = notes.txt ] || fail "import wrote after the answer no: $(ls -A "$work/busy")"
"$morvane" import --yes "$(connection "$loaded")" "$work/busy" </dev/null >/dev/null
[ -f "$work/busy/models/customer.yaml" ] && [ "$(cat "$work/busy/notes.txt")" = notes ] ||
    fail "import --yes: $(ls -AR "$work/busy")"
# A models folder that is there already takes the new files beside its own, each written whole.
printf 'entity: customer\n' >"$work/busy/models/customer.yaml"
echo "notes" >"$work/busy/models/notes.txt"
"$morvane" import --yes "$(connection "$loaded")" "$work/busy" </dev/null >/dev/null
cmp "$work/busy/models/customer.yaml" "$work/keys-imported/shop/models/customer.yaml" &&
    [ "$(cat "$work/busy/models/notes.txt")" = notes ] &&
    [ "$(LC_ALL=C ls -A "$work/busy/models")" = "$( (ls -A "$work/keys-imported/shop/models"; echo notes.txt) | LC_ALL=C sort)" ] ||
    fail "import --yes into models: $(ls -AR "$work/busy")"

echo "== failures"
# Each gives one line on standard error and status 1, and writes nothing into the empty folder.
expect_failure() {
    local what=$1 want=$2
    shift 2
    rm -rf "$work/failed"
    mkdir "$work/failed"
    local status=0
    "$@" >"$work/failed.out" 2>"$work/failed.err" || status=$?
    [ "$status" -eq 1 ] || fail "$what: status $status; $(cat "$work/failed.err")"
    [ ! -s "$work/failed.out" ] || fail "$what printed: $(cat "$work/failed.out")"
    [ "$(wc -l <"$work/failed.err")" -eq 1 ] || fail "$what: more than one line: $(cat "$work/failed.err")"
    grep -qF -- "$want" "$work/failed.err" || fail "$what: expected \"$want\" in: $(cat "$work/failed.err")"
    [ -z "$(ls -A "$work/failed")" ] || fail "$what: wrote $(ls -A "$work/failed")"
    ! grep -q horse "$work/failed.err" || fail "$what: the password reached the message"
}
# One role that must give a password, on the server's socket only.
in_database postgres -c "CREATE ROLE keeper LOGIN PASSWORD 'right-horse'"
sed -i '1i local all keeper scram-sha-256' "$server_dir/data/pg_hba.conf"
"${as_server[@]}" "$pg_bin/pg_ctl" -D "$server_dir/data" reload >/dev/null
# The server reads the file again once it has the signal: until then the role gets in without one.
for _ in $(seq 600); do
    PGPASSWORD=wrong-horse "$pg_bin/psql" -X -q -h "$server_dir" -U keeper -d postgres -c '' \
        2>/dev/null || break
    sleep 0.1
done
expect_failure "a wrong password" \
    "Error: cannot connect to the database $loaded as keeper on host $server_dir, port 5432: connection to server on socket \"$server_dir/.s.PGSQL.5432\" failed: FATAL:  password authentication failed for user \"keeper\"" \
    env PGPASSWORD=wrong-horse "$morvane" import "host=$server_dir user=keeper dbname=$loaded" "$work/failed"
expect_failure "a wrong password in the URI" "password authentication failed" \
    "$morvane" import "postgresql://keeper:wrong-horse@/$loaded?host=$server_dir" "$work/failed"
expect_failure "an unknown host" \
    "Error: cannot connect to the database shop as morvane on host no-such-host.invalid, port 5432: could not translate host name \"no-such-host.invalid\" to address" \
    "$morvane" import "host=no-such-host.invalid user=morvane dbname=shop connect_timeout=10" "$work/failed"
expect_failure "a missing schema" \
    "Error: the database $loaded as morvane on host $server_dir, port 5432 has no schema sales; name one with --schema" \
    "$morvane" import "$(connection "$loaded")" --schema sales "$work/failed"
fresh_database
expect_failure "a database without tables" \
    "Error: the schema public of the database $db as morvane on host $server_dir, port 5432 holds no tables; there is nothing to import" \
    "$morvane" import "$(connection "$db")" "$work/failed"
# diff --database fails alike before it writes a migration.
cp -R "$template" "$work/project"
rm -rf "$work/project/target"
status=0
PGPASSWORD=wrong-horse "$morvane" diff --database "host=$server_dir user=keeper dbname=$loaded" \
    "$work/project" >"$work/failed.out" 2>"$work/failed.err" || status=$?
[ "$status" -eq 1 ] && grep -q "^Error: cannot connect to the database $loaded as keeper" "$work/failed.err" ||
    fail "diff --database with a wrong password: status $status; $(cat "$work/failed.err")"
[ ! -e "$work/project/target" ] || fail "diff --database wrote $(ls -R "$work/project/target")"
# The right password, from the password file, is taken, and lands in no file.
printf '*:*:*:keeper:right-horse\n' >"$work/pgpass"
chmod 600 "$work/pgpass"
mkdir "$work/kept"
PGPASSFILE=$work/pgpass "$morvane" import "host=$server_dir user=keeper dbname=$loaded" "$work/kept" >/dev/null
if grep -rq "horse" "$work/kept"; then
    fail "the password reached a file of the project"
fi

echo "Imported and rebuilt the template, 300 generated entities, a hand-written schema and every key; the failures each gave one message."
