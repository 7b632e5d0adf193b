#!/usr/bin/env bash
# Builds the fixture project with the given morvane, runs its PostgreSQL scripts on a throwaway
# server and compares what the catalog then holds with expected.txt.
#   usage: build_test.sh path/to/morvane
set -euo pipefail

morvane=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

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

work=$(mktemp -d -t morvane-pg.XXXXXX)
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
