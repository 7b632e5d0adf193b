#!/usr/bin/env bash
# Runs the test binary's cases of the catalog reading (CatalogServer.*) on a throwaway PostgreSQL
# server: the schema of import/shop.sql in one database, a thousand tables in another.
#   usage: catalog_test.sh path/to/morvane_tests
set -euo pipefail

tests=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

source "$(dirname "$0")/server.sh"

fresh_database
shop=$db
in_database "$shop" -f "$here/import/shop.sql"
fresh_database
wide=$db
for i in $(seq 1000); do
    echo "CREATE TABLE t$i (id bigint PRIMARY KEY, name text NOT NULL, note text);"
done | in_database "$wide"

MORVANE_TEST_SOCKET=$server_dir \
MORVANE_TEST_SHOP="host=$server_dir user=morvane dbname=$shop" \
MORVANE_TEST_WIDE="postgresql:///$wide?host=$server_dir&user=morvane" \
    "$tests" --gtest_filter='CatalogServer.*' --gtest_brief=1
