#!/usr/bin/env bash
# Runs install scripts (target/postgres.sql) on empty databases of a throwaway server, stopping at
# the first error, and compares what the catalog then holds with an expectation that does not come
# from the install script:
#   - the template: the catalog that its per-entity scripts leave, run in a database of their own,
#     referenced tables first;
#   - cycle/, two tables that reference each other and themselves and a table outside the project:
#     cycle/expected.txt, written by hand from its model files;
#   - a generated project of 300 entities with random relationships: the rows that the generator
#     derives from the models it wrote (morvane_benchgen --catalog), by its own naming code;
#   - the same with the template's type standard and attributes of every logical type with
#     lengths, precisions and scales, whose column types the generator derives too;
#   - a generated project with the keys beyond primary and foreign keys (--keys): it runs, and
#     makes unique and check constraints.
#   usage: install_test.sh path/to/morvane path/to/morvane_benchgen path/to/templates/project
set -euo pipefail

morvane=$(realpath "$1")
benchgen=$(realpath "$2")
template=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)

source "$(dirname "$0")/server.sh"

catalog() {
    in_database "$1" -At -F '|' -f "$here/catalog.sql"
}
# The catalog's rows with their section's name in front, sorted, for comparison with rows that
# come in another order.
sorted_rows() {
    awk '/^== / { kind = substr($2, 1, length($2) - 1); next } { print kind "|" $0 }' |
        LC_ALL=C sort
}
expect_same() {
    local what=$1 want=$2 got=$3
    if ! diff -u "$want" "$got"; then
        echo "$what: the catalog differs from the expectation (- expected, + found)" >&2
        exit 1
    fi
}
# The number of foreign keys that the header of an install script says close cycles.
cycle_keys() {
    sed -n '2s/.*to close cycles: \([0-9]*\)\..*/\1/p' "$1"
}

echo "== the template"
cp -R "$template" "$work/template"
"$morvane" build "$work/template" >/dev/null
fresh_database
in_database "$db" -f "$work/template/target/postgres.sql"
catalog "$db" >"$work/template-install.txt"
fresh_database
for script in country.sql customer.sql order.sql; do
    in_database "$db" -f "$work/template/target/postgres/$script"
done
catalog "$db" >"$work/template-scripts.txt"
expect_same "template" "$work/template-scripts.txt" "$work/template-install.txt"

echo "== two tables on a cycle, self-references and a table outside the project"
cp -R "$here/cycle" "$work/cycle"
"$morvane" build "$work/cycle" >/dev/null
install=$work/cycle/target/postgres.sql
if [ "$(cycle_keys "$install")" != 1 ]; then
    echo "Expected 1 foreign key deferred to close the cycle:" >&2
    head -n 2 "$install" >&2
    exit 1
fi
# Where the table outside the project exists, the whole script runs.
fresh_database
in_database "$db" -c "CREATE TABLE site (code text PRIMARY KEY)"
in_database "$db" -f "$install"
catalog "$db" >"$work/cycle.txt"
expect_same "cycle" "$here/cycle/expected.txt" "$work/cycle.txt"
# Where it does not, everything but the script's last statement runs.
fresh_database
if in_database "$db" -f "$install" 2>"$work/cycle-error.txt"; then
    echo "The key to a table outside the project ran without that table" >&2
    exit 1
fi
last_line=$(wc -l <"$install")
if ! grep -q "^psql:$install:$last_line: ERROR:  relation \"site\" does not exist" \
    "$work/cycle-error.txt"; then
    echo "Expected only the last statement (line $last_line) to fail, got:" >&2
    cat "$work/cycle-error.txt" >&2
    exit 1
fi
catalog "$db" >"$work/cycle-without-site.txt"
grep -v -e '^site|' -e 'fk_employee_site' "$here/cycle/expected.txt" >"$work/cycle-want.txt"
expect_same "cycle without the outside table" "$work/cycle-want.txt" "$work/cycle-without-site.txt"

echo "== a generated project of 300 entities"
"$benchgen" --out "$work/generated" --entities 300 --dialects postgres \
    --catalog "$work/generated-want.txt"
"$morvane" build "$work/generated" >/dev/null
install=$work/generated/target/postgres.sql
if [ "$(cycle_keys "$install")" -lt 1 ]; then
    echo "The generated project was meant to hold cycles:" >&2
    head -n 2 "$install" >&2
    exit 1
fi
cp "$install" "$work/first-build.sql"
"$morvane" build "$work/generated" >/dev/null
if ! cmp "$work/first-build.sql" "$install"; then
    echo "A second build of the same project wrote another install script" >&2
    exit 1
fi
fresh_database
in_database "$db" -f "$install"
catalog "$db" | sorted_rows >"$work/generated-got.txt"
LC_ALL=C sort "$work/generated-want.txt" >"$work/generated-want-sorted.txt"
expect_same "generated" "$work/generated-want-sorted.txt" "$work/generated-got.txt"

echo "== a generated project of 300 entities of every logical type"
"$benchgen" --out "$work/typed" --entities 300 --dialects postgres \
    --types "$template/standards/types.yml" --catalog "$work/typed-want.txt"
"$morvane" build "$work/typed" >/dev/null
fresh_database
in_database "$db" -f "$work/typed/target/postgres.sql"
catalog "$db" | sorted_rows >"$work/typed-got.txt"
LC_ALL=C sort "$work/typed-want.txt" >"$work/typed-want-sorted.txt"
expect_same "typed" "$work/typed-want-sorted.txt" "$work/typed-got.txt"

echo "== a generated project of 300 entities with keys beyond primary and foreign keys"
"$benchgen" --out "$work/keys" --entities 300 --dialects postgres --keys
"$morvane" build "$work/keys" >/dev/null 2>&1
fresh_database
in_database "$db" -f "$work/keys/target/postgres.sql"
for kind in u c; do
    if [ "$(in_database "$db" -At -c "SELECT count(*) FROM pg_constraint WHERE contype = '$kind'")" -eq 0 ]; then
        echo "The generated project with keys made no constraint of kind $kind" >&2
        exit 1
    fi
done

echo "PostgreSQL ran every install script on an empty database; each catalog matches its model."
echo "$(head -n 2 "$install" | tail -n 1 | cut -c 4-)"
