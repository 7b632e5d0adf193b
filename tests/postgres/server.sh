# Starts a throwaway PostgreSQL server for one test script; source it. It sets `work` (a temporary
# folder removed at exit, server included) and `psql` (a psql command line connected to the
# server that stops at the first error), and defines fresh_database and in_database. The server listens on no TCP port, only on a socket inside
# `work`, and is stopped even when the test fails.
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

work=$(mktemp -d -t "morvane-pg.XXXXXX")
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

databases=0
# Creates an empty database and sets `db` to its name.
fresh_database() {
    databases=$((databases + 1))
    db="test_$databases"
    "${psql[@]}" -c "CREATE DATABASE $db"
}
# Runs psql with the remaining arguments on the database named first, stopping at the first error.
in_database() {
    local name=$1
    shift
    "$pg_bin/psql" -X -q -h "$server_dir" -U morvane -d "$name" -v ON_ERROR_STOP=1 "$@"
}
