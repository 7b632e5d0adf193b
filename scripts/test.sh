#!/usr/bin/env bash
# Builds morvane and runs every test twice: in a release build and under AddressSanitizer +
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
for dir in tests/browser tests/sql tests/schemas; do
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
done

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF >/dev/null
cmake --build build/asan -j "$jobs"

# The fuzzer runs first so that the run ends with the test runner's summary.
scripts/fuzz.sh

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== release build"
ctest --test-dir build/release --output-on-failure -j "$jobs"
echo "== sanitizer build"
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE release-only
