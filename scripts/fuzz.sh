#!/usr/bin/env bash
# Fuzzes the YAML loader for a short while under AddressSanitizer and UndefinedBehaviorSanitizer,
# starting from the seeds in tests/yaml/fuzz_seeds. Usage: scripts/fuzz.sh [SECONDS] (default 45).
# New inputs that the fuzzer finds stay in build/fuzz/corpus for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-45}
out=build/fuzz
mkdir -p "$out/corpus"

clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Isrc tests/yaml/fuzz_loader.cpp src/yaml/*.cpp src/text/ascii.cpp src/text/utf8.cpp \
  $(pkg-config --cflags --libs yaml-0.1) -o "$out/fuzz_loader"

echo "== fuzzing the YAML loader for ${seconds}s"
if ! "$out/fuzz_loader" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -dict=tests/yaml/fuzz.dict -artifact_prefix="$out/" -print_final_stats=1 \
  "$out/corpus" tests/yaml/fuzz_seeds >"$out/fuzz.log" 2>&1; then
  tail -n 60 "$out/fuzz.log"
  echo "The fuzzer found a fault; the input is saved under $out/ (see $out/fuzz.log)" >&2
  exit 1
fi
grep -E '^stat::number_of_executed_units' "$out/fuzz.log" | sed 's/^stat::number_of_executed_units: */fuzzing done, inputs tried: /'
