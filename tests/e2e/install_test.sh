#!/usr/bin/env bash
# Installs a build under a temporary prefix and checks that the installed program finds its
# template there: init copies exactly the template's files, and the new project builds; and its
# diagram library, with its licence: docs puts that library into the page.
#   usage: install_test.sh path/to/cmake BUILD_DIR SOURCE_DIR
set -euo pipefail
cmake=$1
build_dir=$2
source_dir=$3

# Resolved, as init prints it.
prefix=$(realpath "$(mktemp -d -t morvane-install.XXXXXX)")
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build_dir" --prefix "$prefix" >/dev/null

if ! diff -r "$source_dir/templates/project" "$prefix/share/morvane/templates/project"; then
    echo "The installed template differs from templates/project" >&2
    exit 1
fi

mkdir "$prefix/shop"
cd "$prefix/shop"
out=$("$prefix/bin/morvane" init)
if [ "$out" != "Initialized morvane project in $prefix/shop" ]; then
    echo "Unexpected output of init: $out" >&2
    exit 1
fi
if ! diff -r "$source_dir/templates/project" "$prefix/shop"; then
    echo "init in an empty folder did not copy exactly the template" >&2
    exit 1
fi
"$prefix/bin/morvane" build >/dev/null
# The template holds no install scripts and no build record; build writes them beside its scripts.
rm "$prefix/shop/target/oracle.sql" "$prefix/shop/target/postgres.sql" \
  "$prefix/shop/target/.morvane-build"
if ! diff -r "$source_dir/templates/project" "$prefix/shop"; then
    echo "build rewrote the template's scripts with other text" >&2
    exit 1
fi
for file in mermaid.min.js LICENSE; do
    if ! cmp -s "$source_dir/third_party/mermaid/$file" "$prefix/share/morvane/mermaid/$file"; then
        echo "The installed diagram library's $file differs from third_party/mermaid" >&2
        exit 1
    fi
done
"$prefix/bin/morvane" docs >/dev/null
if ! grep -qF "$(head -c 150 "$source_dir/third_party/mermaid/mermaid.min.js" | base64 -w 0)" target/documentation/index.html; then
    echo "docs did not put the installed diagram library into the page" >&2
    exit 1
fi
echo "The installed morvane found its template and its diagram library under $prefix/share."
