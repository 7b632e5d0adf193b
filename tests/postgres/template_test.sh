#!/usr/bin/env bash
# Runs the PostgreSQL scripts of the project template on a throwaway server, referenced tables
# first, fails on the first statement that the server rejects, and checks that the foreign keys
# hold rows that reference each other.
#   usage: template_test.sh path/to/templates/project
set -euo pipefail

scripts_dir=$(cd "${1:?usage: template_test.sh TEMPLATE_DIR}/target/postgres" && pwd)

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$pg_bin" ] || [ ! -x "$pg_bin/initdb" ]; then
    echo "No PostgreSQL server found under /usr/lib/postgresql (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

# The server refuses to run as root: run it as the postgres account then.
as_server=()
if [ "$(id -u)" -eq 0 ]; then
    if id postgres >/dev/null 2>&1; then
        as_server=(runuser -u postgres --)
    else
        as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    fi
fi

work=$(mktemp -d -t morvane-pg-template.XXXXXX)
server_dir="$work/server"
started=no
cleanup() {
    if [ "$started" = yes ]; then
        "${as_server[@]}" "$pg_bin/pg_ctl" -D "$server_dir/data" -m immediate -w stop \
            >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

chmod 755 "$work"
mkdir "$server_dir"
if [ ${#as_server[@]} -gt 0 ]; then
    chown "$("${as_server[@]}" id -u):$("${as_server[@]}" id -g)" "$server_dir"
fi

"${as_server[@]}" "$pg_bin/initdb" -D "$server_dir/data" -U morvane -A trust -E UTF8 \
    --locale=C.UTF-8 >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; exit 1; }
# No TCP at all: the server listens only on a socket inside its own folder.
started=yes
"${as_server[@]}" "$pg_bin/pg_ctl" -D "$server_dir/data" -l "$server_dir/server.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$server_dir' -c fsync=off" start \
    >/dev/null || { cat "$server_dir/server.log" >&2; exit 1; }

psql=("$pg_bin/psql" -X -q -h "$server_dir" -U morvane -d postgres -v ON_ERROR_STOP=1)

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
