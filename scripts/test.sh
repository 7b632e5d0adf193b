#!/usr/bin/env bash
# Builds morvane and runs every test twice: in a release build and under AddressSanitizer +
# UndefinedBehaviorSanitizer. Each half runs whatever became of the other, so one run shows every
# failure; the script fails when any step did, and ends with the test runner's summary of each half.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
for dir in tests/browser tests/sql tests/schemas; do
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
done

failed=()
# Runs a step's command; a failure is noted under the step's name and the run goes on.
step() {
  local name=$1
  shift
  "$@" || failed+=("$name")
}

built=()
build() {
  local dir=$1
  shift
  cmake -S . -B "build/$dir" "$@" >/dev/null && cmake --build "build/$dir" -j "$jobs" && built+=("$dir")
}
step "release build" build release -DCMAKE_BUILD_TYPE=Release
step "sanitizer build" build asan -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF

# The fuzzer runs before the tests so that the run ends with the test runner's summaries.
step "fuzzer" scripts/fuzz.sh

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Runs the tests of one tree, keeping the test runner's output in build/<tree>/ctest.log.
run_tests() {
  local dir=$1
  shift
  [[ " ${built[*]} " == *" $dir "* ]] || return 1
  ctest --test-dir "build/$dir" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "build/$dir/ctest.log"
}
echo "== release build"
step "release tests" run_tests release
echo "== sanitizer build"
step "sanitizer tests" run_tests asan -LE release-only

echo
if [ ${#failed[@]} -eq 0 ]; then
  echo "== every step passed"
else
  echo "== failed: $(printf '%s, ' "${failed[@]}" | sed 's/, $//')"
fi
for half in "release release" "asan sanitizer"; do
  read -r dir name <<<"$half"
  echo "== $name build, the test runner's summary"
  if [ -s "build/$dir/ctest.log" ] && [[ " ${built[*]} " == *" $dir "* ]]; then
    sed -n '/tests passed, .* tests failed out of /,$p' "build/$dir/ctest.log"
  else
    echo "not run: the build failed"
  fi
done
[ ${#failed[@]} -eq 0 ]
