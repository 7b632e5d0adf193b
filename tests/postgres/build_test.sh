#!/usr/bin/env bash
# Builds the fixture project with the given morvane, runs its PostgreSQL scripts on a throwaway
# server and compares what the catalog then holds with expected.txt.
#   usage: build_test.sh path/to/morvane
set -euo pipefail

morvane=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

source "$(dirname "$0")/server.sh"

cp -R "$here/fixture" "$work/project"
"$morvane" build "$work/project"

# Referenced tables first, so that every REFERENCES finds its table.
scripts=("country.sql" "customer.sql" "product.sql" "sales order.sql" "order line.sql")
written=$(cd "$work/project/target/postgres" && ls)
listed=$(printf '%s\n' "${scripts[@]}" | sort)
if [ "$written" != "$listed" ]; then
    echo "morvane wrote other scripts than expected:" >&2
    diff <(echo "$listed") <(echo "$written") >&2 || true
    exit 1
fi
for script in "${scripts[@]}"; do
    "${psql[@]}" -f "$work/project/target/postgres/$script"
done

"${psql[@]}" -At -F '|' -f "$here/catalog.sql" >"$work/catalog.txt"
if ! diff -u "$here/expected.txt" "$work/catalog.txt"; then
    echo "The catalog differs from tests/postgres/expected.txt" >&2
    exit 1
fi
echo "PostgreSQL accepted every script; the catalog matches."
