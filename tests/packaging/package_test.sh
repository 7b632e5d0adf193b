#!/usr/bin/env bash
# Builds the Debian package with CPack, installs it with dpkg, uses the installed program, its
# manual page and its completion as a user would, and removes the package again, also when a step
# fails. It installs into the system, so it needs root, and waits for any other run of it on this
# machine (from another build tree) to finish first.
#   usage: package_test.sh path/to/cpack BUILD_DIR SOURCE_DIR
set -euo pipefail
cpack=$1
build_dir=$2
source_dir=$3

if [ "$(id -u)" -ne 0 ]; then
    echo "Skipped: installing the package with dpkg needs root"
    exit 77
fi
for tool in dpkg dpkg-deb dpkg-shlibdeps man ldd flock; do
    if ! command -v "$tool" >/dev/null; then
        echo "Skipped: no $tool here (scripts/install-deps.sh installs what the test needs)"
        exit 77
    fi
done

fail() {
    echo "$*" >&2
    exit 1
}

# Resolved, as init prints it.
work=$(realpath "$(mktemp -d -t morvane-package.XXXXXX)")
installed=no
cleanup() {
    if [ "$installed" = yes ]; then
        dpkg_retrying --purge morvane >/dev/null || echo "Could not remove the package morvane" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# dpkg gives up at once while another dpkg or apt holds its lock; wait a while for it instead.
dpkg_retrying() {
    local try
    for try in $(seq 120); do
        if dpkg "$@" 2>"$work/dpkg.err"; then
            return 0
        fi
        grep -q 'lock' "$work/dpkg.err" || break
        sleep 1
    done
    cat "$work/dpkg.err" >&2
    return 1
}

"$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/package/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "cpack made ${#debs[@]} packages: ${debs[*]}"
deb=${debs[0]}

# The package's version is the program's.
version=$("$build_dir/bin/morvane" --version)
[ "morvane $(dpkg-deb -f "$deb" Version)" = "$version" ] ||
    fail "Package version $(dpkg-deb -f "$deb" Version), program: $version"
[ "$(dpkg-deb -f "$deb" Package)" = morvane ] || fail "Package name: $(dpkg-deb -f "$deb" Package)"

# Exactly the program, its template, its manual page and its completion.
want=$(
    {
        echo usr/bin/morvane
        echo usr/share/bash-completion/completions/morvane
        echo usr/share/man/man1/morvane.1.gz
        echo usr/share/morvane/mermaid/LICENSE
        echo usr/share/morvane/mermaid/mermaid.min.js
        (cd "$source_dir/templates" && find project -type f -printf 'usr/share/morvane/templates/%p\n')
    } | sort
)
got=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | awk '!/\/$/ { sub(/^\.\//, ""); print }' | sort)
[ "$got" = "$want" ] || fail "The package holds other files:
$(diff <(echo "$want") <(echo "$got"))"
owners=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '{ print $2 }' | sort -u)
[ "$owners" = root/root ] || fail "Files in the package belong to: $owners"

# Depends names the package of every shared library the packaged program loads, and no other:
# those it is linked with, and libpq5, whose libpq.so.5 it opens when it connects to a database.
dpkg-deb -x "$deb" "$work/root"
libraries=$(ldd "$work/root/usr/bin/morvane" | awk '$2 == "=>" { print $3 } $1 ~ /^\// { print $1 }')
# With /lib a link to /usr/lib, dpkg may know a library under either path.
owner() {
    local path
    for path in "$1" "$(realpath "$1")" "/usr$1" "${1#/usr}"; do
        dpkg -S "$path" 2>/dev/null | cut -d: -f1 && return 0
    done
    fail "No package holds $1"
}
need=$({ for library in $libraries; do owner "$library"; done; echo libpq5; } | sort -u)
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | awk 'NF { print $1 }' | sort -u)
[ "$depends" = "$need" ] || fail "Depends: $(dpkg-deb -f "$deb" Depends); the program loads the \
libraries of: $(echo $need)"

# Another build tree's run of this test installs the same package.
exec 9>/tmp/morvane-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' morvane 2>/dev/null | grep -q installed; then
    fail "A morvane package is installed already; the test would replace and remove it: remove it \
first with dpkg -r morvane"
fi
[ ! -e /usr/bin/morvane ] || fail "/usr/bin/morvane is there already; the test would replace it"

installed=yes
dpkg_retrying -i "$deb" >/dev/null || fail "dpkg -i $deb failed"
[ "$(dpkg-query -W -f='${Status}' morvane)" = "install ok installed" ] ||
    fail "After dpkg -i: $(dpkg-query -W -f='${Status}' morvane)"

# The installed program finds its template under /usr/share.
mkdir "$work/shop"
cd "$work/shop"
out=$(/usr/bin/morvane init </dev/null)
[ "$out" = "Initialized morvane project in $work/shop" ] || fail "init printed: $out"
diff -r "$source_dir/templates/project" "$work/shop" || fail "init did not copy the template"
out=$(/usr/bin/morvane check)
[ "$(tail -n 1 <<<"$out")" = "0 errors, 0 warnings in 3 model files" ] || fail "check printed: $out"
out=$(/usr/bin/morvane build 2>/dev/null)
[ "$out" = "Build complete for $work/shop" ] || fail "build printed: $out"
[ -s target/postgres.sql ] && [ -s target/oracle.sql ] || fail "build wrote no install scripts"
# The installed program opens libpq, which the package depends on, when it connects.
mkdir "$work/imported"
if out=$(/usr/bin/morvane import "host=$work/no-server dbname=shop" "$work/imported" 2>&1); then
    fail "import without a server printed: $out"
fi
grep -q "^Error: cannot connect to the database shop" <<<"$out" || fail "import printed: $out"
out=$(/usr/bin/morvane docs)
[ "$out" = "Documentation generated at $work/shop/target/documentation/index.html" ] ||
    fail "docs printed: $out"
grep -qF "$(head -c 150 "$source_dir/third_party/mermaid/mermaid.min.js" | base64 -w 0)" target/documentation/index.html ||
    fail "docs did not put the packaged diagram library into the page"
out=$(/usr/bin/morvane init --yes </dev/null)
[ "$out" = "Initialized morvane project in $work/shop" ] || fail "init --yes printed: $out"
cd "$work"

[ "$(man -w morvane)" = /usr/share/man/man1/morvane.1.gz ] || fail "man -w morvane: $(man -w morvane)"
shown=$(MANWIDTH=100 man morvane)
grep -qF -- "-y, --yes" <<<"$shown" || fail "man morvane shows no --yes:
$shown"

# Found by name, as bash-completion loads it on the first Tab after morvane.
registered=$(bash -c 'source /usr/share/bash-completion/completions/morvane; complete -p morvane')
[ "$registered" = "complete -F _morvane morvane" ] || fail "The completion registers: $registered"
# shellcheck disable=SC2016
offered=$(env PATH=/usr/bin:/bin bash -c '
    source /usr/share/bash-completion/bash_completion
    _completion_loader morvane
    COMP_WORDS=(morvane init -); COMP_CWORD=2
    $(complete -p morvane | awk "{ print \$3 }") morvane - init
    echo "${COMPREPLY[*]}"')
[ "$offered" = "-h --help -y --yes" ] || fail "morvane init -<Tab> offers: $offered"

installed=no
dpkg_retrying --purge morvane >/dev/null || fail "dpkg --purge morvane failed"
for path in /usr/bin/morvane /usr/share/morvane /usr/share/man/man1/morvane.1.gz \
    /usr/share/bash-completion/completions/morvane; do
    [ ! -e "$path" ] || fail "$path is left after removing the package"
done
echo "The package $(basename "$deb") installed, ran and was removed."
