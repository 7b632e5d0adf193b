#!/usr/bin/env bash
# Builds keys/, a project that uses every key a model can give, runs its PostgreSQL install script
# on a throwaway server and compares the keys, checks, defaults, identities and indexes that the
# catalog then holds with keys/expected.txt; then proves them with rows: a repeated unique value,
# a value outside the allowed ones and a delete that a restricting key refers to are refused,
# defaults and identities fill what an insert leaves out, deletes cascade or set null where the
# keys say so, and a foreign key of two columns refers to a unique key of two.
#   usage: keys_test.sh path/to/morvane
set -euo pipefail

morvane=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

source "$(dirname "$0")/server.sh"

cp -R "$here/keys" "$work/project"
"$morvane" build "$work/project" >/dev/null 2>&1
fresh_database
in_database "$db" -f "$work/project/target/postgres.sql"
in_database "$db" -At -F '|' -f "$here/keys/catalog.sql" >"$work/catalog.txt"
if ! diff -u "$here/keys/expected.txt" "$work/catalog.txt"; then
    echo "The catalog differs from tests/postgres/keys/expected.txt" >&2
    exit 1
fi

sql() { in_database "$db" -At -c "$1"; }
# Fails unless the statement is refused with a message that holds `reason`.
refused() {
    local statement=$1 reason=$2
    if in_database "$db" -c "$statement" 2>"$work/refusal.txt"; then
        echo "PostgreSQL accepted what the keys refuse: $statement" >&2
        exit 1
    fi
    if ! grep -q "$reason" "$work/refusal.txt"; then
        echo "Refused for another reason than '$reason': $statement" >&2
        cat "$work/refusal.txt" >&2
        exit 1
    fi
}
expect() {
    local what=$1 want=$2 got=$3
    if [ "$got" != "$want" ]; then
        echo "$what: expected '$want', got '$got'" >&2
        exit 1
    fi
}

sql "INSERT INTO country VALUES ('DE', 'Germany'), ('FR', 'France')"
refused "INSERT INTO country VALUES ('AT', 'Germany')" 'uq_country_name'
# The identity, the defaults and the allowed values.
sql "INSERT INTO customer (email, home_country, billing_country) VALUES ('anna@example.com', 'DE', 'FR')"
sql "INSERT INTO customer (email, status, home_country) VALUES ('ben@example.com', 'on hold', 'FR')"
expect "the generated keys and the defaults" \
    "1|active|f|t|500
2|on hold|f|t|500" \
    "$(sql "SELECT id, status, vip, registered_on = CURRENT_DATE, credit_limit FROM customer ORDER BY id")"
refused "INSERT INTO customer (email, home_country) VALUES ('anna@example.com', 'DE')" 'uq_customer_email'
refused "INSERT INTO customer (email, status, home_country) VALUES ('cleo@example.com', 'gone', 'DE')" \
    'ck_customer_status'
refused "INSERT INTO customer (email, credit_limit, home_country) VALUES ('dan@example.com', 750, 'DE')" \
    'ck_customer_credit_limit'
# A key of two columns refers to a unique key of two.
sql "INSERT INTO product (code) VALUES ('P-1')"
sql "INSERT INTO product (code, version) VALUES ('P-1', 2)"
refused "INSERT INTO product (code, version) VALUES ('P-1', 2)" 'uq_product_code_version'
expect "the default moment" "2024-01-31 09:30:00" "$(sql "SELECT DISTINCT launched_at FROM product")"
sql "INSERT INTO sales_order (customer_id, reference) VALUES (1, 'R-1')"
refused "INSERT INTO sales_order (customer_id, reference) VALUES (1, 'R-1')" \
    'ix_sales_order_customer_id_reference_i'
expect "the default of placed_at" "t" "$(sql "SELECT placed_at <= LOCALTIMESTAMP FROM sales_order")"
sql "INSERT INTO order_line (order_id, line_no, product_code, product_version) VALUES (1, 1, 'P-1', 2)"
refused "INSERT INTO order_line (order_id, line_no, product_code, product_version) VALUES (1, 2, 'P-1', 3)" \
    'fk_order_line_product'
expect "the default quantity" "1" "$(sql "SELECT quantity FROM order_line")"
# Delete rules: NO ACTION refuses to delete a product that a line refers to; RESTRICT a country
# that is a customer's home; SET NULL empties a billing country; CASCADE takes a customer's
# orders and their lines along.
refused "DELETE FROM product WHERE version = 2" 'fk_order_line_product'
refused "DELETE FROM country WHERE code = 'DE'" 'fk_customer_country_home'
sql "UPDATE customer SET home_country = 'DE' WHERE id = 2"
sql "DELETE FROM country WHERE code = 'FR'"
expect "the billing country set null" "1|" "$(sql "SELECT id, billing_country FROM customer WHERE id = 1")"
sql "DELETE FROM customer WHERE id = 1"
expect "the orders and lines that cascaded" "0|0" \
    "$(sql "SELECT (SELECT count(*) FROM sales_order), (SELECT count(*) FROM order_line)")"
echo "PostgreSQL holds every key, check, default and identity of keys/, and their rows behave as the model says."
