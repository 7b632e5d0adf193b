#!/usr/bin/env bash
# Builds morvane and runs it the way a new user would: makes a project from the template in a fresh
# folder, checks a model file and the project, writes the DDL scripts and the documentation page.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh
echo "Building morvane in build/release ..."
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The compiler's output is shown only when the build fails.
if ! { cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release &&
       cmake --build build/release -j "$(nproc)" --target morvane; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
morvane=$root/build/release/bin/morvane

project=$root/build/demo-project
rm -rf "$project"
mkdir -p "$project"
cd "$project"

run() {
  echo
  echo "\$ morvane $*"
  "$morvane" "$@"
}

run --version
run init
run validate models/customer.yaml
run check
run build
run docs

echo
echo "The project is in $project:"
(cd "$project" && find . -path ./target -prune -o -type f -print | sed 's|^\./|  |' | sort)
echo "DDL scripts:"
find "$project/target" -name '*.sql' | sort | sed 's|^|  |'
echo "Documentation page (open it in a browser):"
echo "  $project/target/documentation/index.html"
echo "The program is $morvane; to run it as morvane from any folder:"
echo "  export PATH=\"$root/build/release/bin:\$PATH\""
