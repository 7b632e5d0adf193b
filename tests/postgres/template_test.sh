#!/usr/bin/env bash
# Runs the PostgreSQL scripts of the project template on a throwaway server, referenced tables
# first, fails on the first statement that the server rejects, and checks that the foreign keys
# hold rows that reference each other.
#   usage: template_test.sh path/to/templates/project
set -euo pipefail

scripts_dir=$(cd "${1:?usage: template_test.sh TEMPLATE_DIR}/target/postgres" && pwd)

source "$(dirname "$0")/server.sh"

for script in country.sql customer.sql order.sql; do
    "${psql[@]}" -f "$scripts_dir/$script"
done

keys=$("${psql[@]}" -At -c "SELECT count(*) FROM pg_constraint WHERE contype = 'f'")
if [ "$keys" != 3 ]; then
    echo "Expected 3 foreign keys in the template's tables, found $keys" >&2
    exit 1
fi
"${psql[@]}" -c "
    INSERT INTO country VALUES ('DE', 'Germany', true);
    INSERT INTO customer VALUES (1, 'C-0001', 'Anna Schmidt', NULL, NULL, true, 'DE', now());
    INSERT INTO sales_order VALUES (1, 'O-0001', 1, now(), NULL, 2, 4990, 'DE');"
if "${psql[@]}" -c "INSERT INTO sales_order VALUES (2, 'O-0002', 99, now(), NULL, 1, 100, 'DE')" \
    2>/dev/null; then
    echo "An order of a customer that does not exist was accepted" >&2
    exit 1
fi
echo "PostgreSQL accepted the template's scripts; its foreign keys hold."
