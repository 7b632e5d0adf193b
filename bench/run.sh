#!/usr/bin/env bash
# Times `morvane build` (four dialects: into an empty target folder, again with nothing changed,
# after one model changed and after a standards file changed; and postgres only), `morvane check`,
# `morvane docs` and `morvane diff` of two different projects, each on 2 and on 8 threads (the
# process pinned to that many cores with taskset, and -j of the same number), on synthetic
# projects of 1,000 and 10,000 entities, beside the I/O floor of the same work on one thread and
# on as many as the command, and, when it is installed, the peer converter on the equivalent
# schema; and the page that docs writes, in headless Chromium. Each case runs several times,
# interleaved; the report gives medians, peak memory and the ratios that the targets are stated
# in, and checks that the output does not depend on the number of threads, that a rebuild touches
# only the scripts that changed and that one with nothing changed opens no model and no script.
# `morvane import` reads the tables that the postgres install script made, on a throwaway
# PostgreSQL server, beside the build of them.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
Usage: bench/run.sh [options]
  --large            also measure 50,000 entities
  --sizes "N ..."    measure these numbers of entities instead (e.g. "100 1000")
  --attributes K     attributes per entity (default 12)
  --runs R           timed runs of each morvane and floor case (default 5)
  --peer-runs P      timed runs of the peer converter (default 3; it is slow)
  --install-peer     install the peer converter (npm package @dbml/cli) without asking
  --no-peer          leave the peer converter out
  --no-page          leave out the page in the browser
  --micro            also run the microbenchmarks (morvane_micro)
  --threads "T ..."  numbers of threads to measure on, each pinned to as many cores (default "2 8")
  --build-dir DIR    build tree to use (default build/release)
Writes projects and results under bench/out/ and the report to bench/out/report.txt.
EOF
}

sizes=(1000 10000)
attributes=12
runs=5
peer_runs=3
peer_mode=ask
micro=no
page_mode=yes
build_dir=build/release
threads=(2 8)
while [ $# -gt 0 ]; do
  case "$1" in
    --large) sizes+=(50000) ;;
    --sizes) read -r -a sizes <<<"$2"; shift ;;
    --attributes) attributes=$2; shift ;;
    --runs) runs=$2; shift ;;
    --peer-runs) peer_runs=$2; shift ;;
    --install-peer) peer_mode=install ;;
    --no-peer) peer_mode=no ;;
    --no-page) page_mode=no ;;
    --micro) micro=yes ;;
    --build-dir) build_dir=$2; shift ;;
    --threads) read -r -a threads <<<"$2"; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "Unknown option: $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

scripts/install-deps.sh
cores=$(nproc)
for t in "${threads[@]}"; do
  if [ "$t" -gt "$cores" ]; then
    echo "This machine has $cores cores; $t threads cannot each have one" >&2
    exit 2
  fi
done
# The first N cores, for taskset.
cpus() { echo "0-$(($1 - 1))"; }
# The tree that is measured is the one built now; later commits do not change the figures.
measured="commit $(git rev-parse --short HEAD)"
git diff --quiet HEAD -- src CMakeLists.txt || measured="$measured with uncommitted changes"
echo "Building in $build_dir ..."
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DMORVANE_BENCH=ON >/dev/null
targets=(morvane morvane_benchgen morvane_floor morvane_benchrun morvane_hello_static)
[ "$micro" = yes ] && targets+=(morvane_micro)
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}" >/dev/null

morvane=$PWD/$build_dir/bin/morvane
bin=$PWD/$build_dir/bench
gen=$bin/morvane_benchgen
floor=$bin/morvane_floor
runner=$bin/morvane_benchrun
hello=$bin/morvane_hello_static

# The peer converter, pinned so that figures stay comparable.
peer_package=@dbml/cli@6.6.0
peer_dir=$PWD/bench/.cache
peer=$peer_dir/node_modules/.bin/dbml2sql
install_peer() {
  command -v npm >/dev/null || { echo "npm is missing; run scripts/install-deps.sh" >&2; exit 1; }
  echo "Installing $peer_package into bench/.cache ..."
  mkdir -p "$peer_dir"
  npm install --prefix "$peer_dir" --no-audit --no-fund --loglevel=error "$peer_package" >/dev/null
}
if [ "$peer_mode" != no ] && [ ! -x "$peer" ]; then
  if [ "$peer_mode" = install ]; then
    install_peer
  elif [ -t 0 ]; then
    read -r -p "The peer converter ($peer_package) is not installed. Install it into bench/.cache? [y/N] " answer
    case "$answer" in [yY]*) install_peer ;; esac
  fi
fi
have_peer=no
if [ "$peer_mode" != no ] && [ -x "$peer" ]; then
  have_peer=yes
else
  echo "Leaving out the peer converter (install it with --install-peer)."
fi

# The server that the tables to import live on, stopped when the script ends.
source tests/postgres/server.sh
declare -A import_db

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
out=$PWD/bench/out
results=$out/results
rm -rf "$results"
mkdir -p "$results"

# Runs one case once, after flushing earlier writes so that their write-back does not land in it.
# Appends "seconds KiB" to results/<size>.<case>.
measure() {
  local size=$1 name=$2
  shift 2
  sync
  if ! "$runner" -- "$@" >>"$results/$size.$name" 2>"$results/$size.$name.err"; then
    echo "  $name failed at $size entities:" >&2
    tail -n 5 "$results/$size.$name.err" >&2
    return 1
  fi
}

# Median over the runs in a result file of an awk expression of its columns: $1 seconds, $2 peak
# KiB, $3 user and $4 system CPU seconds. Empty when there is no run.
median() {
  [ -s "$1" ] || return 0
  awk "{print $2}" "$1" | sort -g | awk '{v[NR]=$1} END {
    if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2] + v[NR/2+1]) / 2 }'
}


# Removes the scripts and the build record, so that build and the floor write into an empty
# target folder; the page stays, for docs' floor to overwrite.
clean() {
  rm -rf "$1/target/oracle" "$1/target/snowflake" "$1/target/postgres" "$1/target/sqlserver" \
    "$1"/target/*.sql "$1/target/.morvane-build"
}

# The inode and modification time of every script.
snapshot() {
  find "$1/target" -name '*.sql' -printf '%i %T@ %P\n' | LC_ALL=C sort >"$2"
}

# The scripts whose inode or modification time differ between two snapshots, sorted.
touched() {
  LC_ALL=C comm -13 "$1" "$2" | awk '{print $3}' | LC_ALL=C sort
}

# One hash of every script's path and bytes.
tree_hash() {
  (cd "$1/target" && find . -name '*.sql' -print0 | sort -z | xargs -0 md5sum | md5sum)
}

# Puts the other version of the changing model in place.
next_model() {
  local model
  model=$(cat "$1/changing")
  if cmp -s "$model" "$1/model-a"; then cp "$1/model-b" "$model"; else cp "$1/model-a" "$model"; fi
}

# Puts the other version of the abbreviations in place.
next_standards() {
  local file=$1/project/standards/abbreviations.yml
  if cmp -s "$file" "$1/abbreviations-a"; then cp "$1/abbreviations-b" "$file"; else cp "$1/abbreviations-a" "$file"; fi
}

# How many model files and scripts a build opens, from strace; empty without strace.
opened() {
  command -v strace >/dev/null || return 0
  strace -f -qq -e trace=open,openat -o "$2" "$morvane" build "$1" >/dev/null 2>&1
  grep -v ENOENT "$2" | grep -cE '\.(sql|ya?ml)"' || true
}

prepare() {
  local size=$1 dir=$out/n$1
  echo "Generating $size entities ..."
  rm -rf "$dir"
  mkdir -p "$dir"
  "$gen" --out "$dir/project" --entities "$size" --attributes "$attributes" \
    --dbml "$dir/schema.dbml" --layout "$dir/layout.tsv"
  # The same models and standards, postgres only.
  mkdir -p "$dir/project-pg"
  printf 'models_dir: ../project/models\nstandards_dir: ../project/standards\ndialects:\n  - postgres\n' \
    >"$dir/project-pg/morvane.yml"

  # One untimed run of each: warms the caches, writes the scripts that docs reads, and gives the
  # sizes that the floor writes.
  "$morvane" build "$dir/project" >/dev/null
  "$morvane" build "$dir/project-pg" >/dev/null
  "$morvane" docs "$dir/project" >/dev/null
  local scripts
  # The per-entity scripts, in the dialect folders; the install scripts lie beside them.
  scripts=$(find "$dir/project/target" -mindepth 2 -name '*.sql' | wc -l)
  if [ "$scripts" -ne $((size * 4)) ]; then
    echo "build wrote $scripts scripts for $size entities in four dialects" >&2
    exit 1
  fi
  "$floor" record "$dir/project" "$dir/layout.tsv" "$dir/sizes.txt" >/dev/null
  # Two versions of the first model, which differ in its description: a rebuild after one model
  # changed puts the other one in place.
  local first
  first=$(find "$dir/project/models" -name '*.y*ml' | sort | sed -n 1p)
  cp "$first" "$dir/model-a"
  sed 's/^description: "Each /description: "Every /' "$first" >"$dir/model-b"
  cmp -s "$dir/model-a" "$dir/model-b" && { echo "Cannot make a changed model" >&2; exit 1; }
  echo "$first" >"$dir/changing"
  # The tables of the postgres scripts, for import to read.
  fresh_database
  in_database "$db" -f "$dir/project-pg/target/postgres.sql" >/dev/null
  import_db[$size]=$db
  # A standards file in two versions: the second adds an abbreviation that no name uses, so that
  # the build after it is a whole one that writes nothing new.
  cp "$dir/project/standards/abbreviations.yml" "$dir/abbreviations-a"
  { cat "$dir/abbreviations-a"; printf '  zzzunused: zzu\n'; } >"$dir/abbreviations-b"
  # Another project of as many entities, for diff: all its tables differ by name.
  "$gen" --out "$dir/other" --entities "$size" --attributes "$attributes" --seed 2 >/dev/null
  # Both tools must make the same tables of the same names.
  if ! diff -q <(grep -h '^CREATE TABLE ' -r "$dir/project-pg/target/postgres" | awk '{print $3}' | sort) \
    <(awk '/^Table /{print $2}' "$dir/schema.dbml" | sort) >/dev/null; then
    echo "The peer schema's table names differ from the scripts that morvane writes" >&2
    exit 1
  fi
}

for size in "${sizes[@]}"; do
  prepare "$size"
done

peer_note=""
[ "$have_peer" = yes ] && peer_note=", $peer_runs of the peer"
echo "Measuring: $runs runs of each case$peer_note ..."
peer_failed=()
for round in $(seq 1 "$runs"); do
  for size in "${sizes[@]}"; do
    dir=$out/n$size
    echo "  round $round, $size entities"
    # The floors write fake bytes in place of the scripts and the page, so each runs before the
    # real command that writes the same files: docs always reads real scripts.
    measure "$size" floorpg "$floor" build "$dir/project" "$dir/sizes.txt" --dialects postgres
    # Into an empty target, as import writes every model file anew.
    clean "$dir/project-pg"
    measure "$size" buildpg "$morvane" build "$dir/project-pg"
    rm -rf "$dir/imported"
    mkdir "$dir/imported"
    measure "$size" importpg "$morvane" import "host=$server_dir user=morvane dbname=${import_db[$size]}" "$dir/imported"
    clean "$dir/project"
    measure "$size" floor4 "$floor" build "$dir/project" "$dir/sizes.txt"
    for j in "${threads[@]}"; do
      clean "$dir/project"
      measure "$size" "floor4.$j" taskset -c "$(cpus "$j")" "$floor" build "$dir/project" "$dir/sizes.txt" --jobs "$j"
      clean "$dir/project"
      measure "$size" "build4.$j" taskset -c "$(cpus "$j")" "$morvane" build -j "$j" "$dir/project"
      snapshot "$dir/project" "$dir/before"
      measure "$size" "rebuild4.$j" taskset -c "$(cpus "$j")" "$morvane" build -j "$j" "$dir/project"
      snapshot "$dir/project" "$dir/after"
      touched "$dir/before" "$dir/after" >"$results/$size.rebuild4.$j.touched"
      tree_hash "$dir/project" >>"$results/$size.hash.$j"
      next_model "$dir"
      measure "$size" "changed4.$j" taskset -c "$(cpus "$j")" "$morvane" build -j "$j" "$dir/project"
      snapshot "$dir/project" "$dir/changed"
      touched "$dir/after" "$dir/changed" >"$results/$size.changed4.$j.touched"
      measure "$size" "check4.$j" taskset -c "$(cpus "$j")" "$morvane" check -j "$j" "$dir/project"
      # Back to the version that the other number of threads builds from.
      next_model "$dir"
      next_standards "$dir"
      measure "$size" "standards4.$j" taskset -c "$(cpus "$j")" "$morvane" build -j "$j" "$dir/project"
      next_standards "$dir"
      "$morvane" build "$dir/project" >/dev/null 2>&1
      measure "$size" "diff4.$j" taskset -c "$(cpus "$j")" "$morvane" diff -j "$j" "$dir/project" "$dir/other"
    done
    measure "$size" floordocs "$floor" docs "$dir/project" "$dir/sizes.txt" --with-scripts
    for j in "${threads[@]}"; do
      measure "$size" "floordocs.$j" taskset -c "$(cpus "$j")" "$floor" docs "$dir/project" "$dir/sizes.txt" \
        --with-scripts --jobs "$j"
      measure "$size" "docs.$j" taskset -c "$(cpus "$j")" "$morvane" docs -j "$j" "$dir/project"
      md5sum <"$dir/project/target/documentation/index.html" >>"$results/$size.hash.$j"
    done
    if [ "$have_peer" = yes ] && [ "$round" -le "$peer_runs" ] &&
      [[ " ${peer_failed[*]} " != *" $size "* ]]; then
      # Run in the output folder: the peer leaves a dbml-error.log in its working folder.
      measure "$size" peer env -C "$dir" "$peer" schema.dbml --postgres -o peer.sql ||
        peer_failed+=("$size")
    fi
  done
done

# What a rebuild with nothing changed opens: no model file and no script.
for size in "${sizes[@]}"; do
  "$morvane" build "$out/n$size/project" >/dev/null 2>&1
  opened "$out/n$size/project" "$results/$size.strace" >"$results/$size.opened"
done

echo "Measuring start-up ..."
for batch in $(seq 1 10); do
  "$runner" --runs 20 -- "$morvane" --version >>"$results/startup.version"
  "$runner" --runs 20 -- "$hello" >>"$results/startup.hello"
done

# The page of 1,000 entities in four dialects, in subject areas of 30, and one of 35 entities, which
# the page draws whole on load; and Mermaid's time to draw diagrams of a range of sizes, which the
# page's rule for what it draws at once is made from.
if [ "$page_mode" = yes ]; then
  echo "Measuring the page in the browser ..."
  [ -d tests/browser/node_modules/playwright-core ] ||
    (cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)
  rm -rf "$out/page1000" "$out/page35"
  "$gen" --out "$out/page1000" --entities 1000 --attributes "$attributes" --areas 30
  "$gen" --out "$out/page35" --entities 35 --attributes "$attributes" --dialects postgres
  for n in 1000 35; do
    "$morvane" build "$out/page$n" >/dev/null 2>&1
    "$morvane" docs "$out/page$n" >/dev/null 2>&1
  done
  node bench/page.mjs "$runs" "$out/page1000/target/documentation/index.html" \
    "$out/page35/target/documentation/index.html" >"$results/page"
  node bench/page.mjs cost >"$results/diagram-cost"
fi

if [ "$micro" = yes ]; then
  "$bin/morvane_micro" --benchmark_min_time=0.2 | tee "$out/micro.txt"
fi

# ---- report

fmt_time() { awk -v s="$1" 'BEGIN { if (s >= 1) printf "%.2f s", s; else printf "%.1f ms", s * 1000 }'; }
fmt_mem() { awk -v k="$1" 'BEGIN { if (k >= 1048576) printf "%.2f GiB", k / 1048576; else printf "%.1f MiB", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# check LABEL VALUE OP LIMIT TEXT: one line that says at a glance whether a target is met.
check() {
  local ok
  ok=$(awk -v v="$2" -v l="$4" -v op="$3" 'BEGIN { print ((op == "<=" ? v <= l : v >= l) ? "met " : "MISS") }')
  printf '  [%s] %-58s %s\n' "$ok" "$1" "$5"
}

t() { median "$results/$1.$2" '$1'; }
m() { median "$results/$1.$2" '$2'; }
cpu_user() { median "$results/$1.$2" '$3'; }
cpu_sys() { median "$results/$1.$2" '$4'; }
commas() { printf "%'d" "$1" 2>/dev/null || printf '%d' "$1"; }

{
  echo
  echo "morvane benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $measured"
  echo "machine: $(nproc) CPUs, $(awk -F': ' '/model name/{print $2; exit}' /proc/cpuinfo), $(awk '/MemTotal/{printf "%.0f GiB", $2/1048576}' /proc/meminfo) memory, load average before the runs $load_before"
  echo "medians of $runs runs (peer: $peer_runs), warm file cache; $attributes attributes and 1 to 3 relationships per entity"
  for size in "${sizes[@]}"; do
    dir=$out/n$size
    page=$(awk '/^P\t/{print $2}' "$dir/sizes.txt")
    script_bytes=$(awk -F'\t' '/^S\t/{s += $2} END {print s}' "$dir/sizes.txt")
    echo
    echo "$(commas "$size") entities: $(commas $((size * 4))) scripts of $(fmt_mem $((script_bytes / 1024))) in all, page $(fmt_mem $((page / 1024)))"
    printf '  %-40s %10s %10s %10s %11s %13s\n' "case" "time" "user CPU" "sys CPU" "peak memory" \
      "time/entity"
    row() {
      local label=$1 name=$2 tv mv
      tv=$(t "$size" "$name")
      mv=$(m "$size" "$name")
      if [ -z "$tv" ]; then
        if [ -s "$results/$size.$name.err" ]; then
          printf '  %-40s %10s\n' "$label" "failed: $(tail -n 1 "$results/$size.$name.err" | cut -c1-60)"
        fi
        return 0
      fi
      printf '  %-40s %10s %10s %10s %11s %10.1f us\n' "$label" "$(fmt_time "$tv")" \
        "$(fmt_time "$(cpu_user "$size" "$name")")" "$(fmt_time "$(cpu_sys "$size" "$name")")" \
        "$(fmt_mem "$mv")" "$(awk -v s="$tv" -v n="$size" 'BEGIN { print s / n * 1e6 }')"
    }
    row "floor, 4 dialects, empty folder" floor4
    for j in "${threads[@]}"; do
      row "floor on $j threads, 4 dialects" "floor4.$j"
      row "build -j $j, scripts absent" "build4.$j"
      row "build -j $j, nothing changed" "rebuild4.$j"
      row "build -j $j, one model changed" "changed4.$j"
      row "build -j $j, a standards file changed" "standards4.$j"
      row "check -j $j" "check4.$j"
      row "diff -j $j, another project" "diff4.$j"
    done
    row "floor, postgres" floorpg
    row "morvane build, postgres, scripts absent" buildpg
    row "morvane import of those tables" importpg
    row "floor, docs (models, scripts, page)" floordocs
    for j in "${threads[@]}"; do
      row "floor on $j threads, docs" "floordocs.$j"
      row "morvane docs -j $j" "docs.$j"
    done
    row "peer dbml2sql --postgres" peer
  done
  echo
  echo "start-up (median of 200 runs each): morvane --version $(fmt_time "$(median "$results/startup.version" '$1')"), static hello-world $(fmt_time "$(median "$results/startup.hello" '$1')")"
  if [ -s "$results/page" ]; then
    large_page=$(stat -c %s "$out/page1000/target/documentation/index.html")
    echo
    echo "the page in headless Chromium, medians of $runs runs"
    echo "  1,000 entities, four dialects, subject areas of 30 entities, page $(fmt_mem $((large_page / 1024)))"
    printf '    %-52s %10s\n' "load event" "$(fmt_time "$(median "$results/page" '$1')")" \
      "first answer: a click on an entity shows its page" "$(fmt_time "$(median "$results/page" '$2')")" \
      "an entity page's diagram drawn after a click" "$(fmt_time "$(median "$results/page" '$3')")" \
      "a subject area's diagram drawn after a click" "$(fmt_time "$(median "$results/page" '$4')")"
    echo "  35 entities, the whole diagram drawn on load"
    printf '    %-52s %10s\n' "drawn after the navigation began" "$(fmt_time "$(median "$results/page" '$5')")"
  fi
  if [ -s "$results/diagram-cost" ]; then
    echo
    echo "Mermaid's time to draw a diagram (median of 3); the page draws at once up to a size of 600"
    printf '  %10s %10s %13s %6s %10s\n' entities attributes relationships size time
    while read -r e a r ms; do
      printf '  %10s %10s %13s %6s %10s\n' "$e" "$a" "$r" $((e + a + r)) "$(fmt_time "$(awk -v m="$ms" 'BEGIN { print m / 1000 }')")"
    done <"$results/diagram-cost"
  fi

  echo
  echo "targets"
  big=${sizes[-1]}
  for s in "${sizes[@]}"; do [ "$s" = 10000 ] && big=10000; done
  small=${sizes[0]}
  f4=$(t "$big" floor4) fd=$(t "$big" floordocs) bpg=$(t "$big" buildpg)
  echo "  (at $(commas "$big") entities; the single-threaded floor $(fmt_time "$f4"))"
  for j in "${threads[@]}"; do
    echo "  on $j threads (taskset to $j cores, -j $j)"
    b4=$(t "$big" "build4.$j") r4=$(t "$big" "rebuild4.$j") c4=$(t "$big" "changed4.$j")
    s4=$(t "$big" "standards4.$j") pf=$(t "$big" "floor4.$j") d=$(t "$big" "docs.$j")
    pfd=$(t "$big" "floordocs.$j") df=$(t "$big" "diff4.$j")
    check "nothing changed, vs the single-threaded floor" "$(ratio "$r4" "$f4")" "<=" 0.05 "$(ratio "$r4" "$f4")x (at most 0.05x)"
    check "one model changed, vs the single-threaded floor" "$(ratio "$c4" "$f4")" "<=" 0.1 "$(ratio "$c4" "$f4")x (at most 0.1x)"
    check "a standards file changed, vs scripts absent" "$(ratio "$s4" "$b4")" "<=" 1 "$(ratio "$s4" "$b4")x (at most 1x)"
    check "scripts absent, vs the floor on $j threads" "$(ratio "$b4" "$pf")" "<=" 1.2 "$(ratio "$b4" "$pf")x (at most 1.2x; $(ratio "$b4" "$f4")x the single-threaded one)"
    check "docs, vs its floor on $j threads" "$(ratio "$d" "$pfd")" "<=" 1.5 "$(ratio "$d" "$pfd")x (at most 1.5x; $(ratio "$d" "$fd")x the single-threaded one)"
    check "diff of another project, vs build, scripts absent" "$(ratio "$df" "$b4")" "<=" 2 "$(ratio "$df" "$b4")x (at most 2x)"
    dm=$(m "$big" "diff4.$j") bm=$(m "$big" "build4.$j")
    check "diff peak memory, vs build's" "$(ratio "$dm" "$bm")" "<=" 2 "$(fmt_mem "$dm") against $(fmt_mem "$bm"), $(ratio "$dm" "$bm")x (at most 2x)"
    cc=$(t "$big" "check4.$j")
    echo "  [info] check, nothing changed: $(fmt_time "$cc"), $(ratio "$cc" "$f4")x the single-threaded floor (check reads every model; it keeps no record)"
  done
  # Every run of every size: no script touched by a rebuild of the unchanged project; exactly
  # the changed model's four scripts and the four install scripts after it changed.
  untouched=0 exact=0 runs_seen=0
  for s in "${sizes[@]}"; do
    changing=$(basename "$(cat "$out/n$s/changing")")
    want=$(printf '%s\n' oracle.sql postgres.sql snowflake.sql sqlserver.sql)
    for j in "${threads[@]}"; do
      [ -f "$results/$s.rebuild4.$j.touched" ] || continue
      runs_seen=$((runs_seen + 1))
      [ -s "$results/$s.rebuild4.$j.touched" ] || untouched=$((untouched + 1))
      script=$(grep -m1 -E '^postgres/' "$results/$s.changed4.$j.touched" | cut -d/ -f2)
      expected=$( (echo "$want"; for d in oracle postgres snowflake sqlserver; do echo "$d/$script"; done) | sort)
      [ -n "$script" ] && [ "$(cat "$results/$s.changed4.$j.touched")" = "$expected" ] && exact=$((exact + 1))
    done
  done
  check "nothing changed: no script touched" "$untouched" ">=" "$runs_seen" "$untouched of $runs_seen checked runs (inode and modification time)"
  check "one model changed: only its scripts rewritten" "$exact" ">=" "$runs_seen" "$exact of $runs_seen checked runs (4 scripts of $changing + 4 install scripts)"
  if [ -s "$results/$big.opened" ]; then
    o=$(cat "$results/$big.opened")
    check "nothing changed: no model or script opened" "$o" "<=" 0 "$o opened (strace)"
  fi
  same=0
  first=${threads[0]}
  for s in "${sizes[@]}"; do
    all=yes
    for j in "${threads[@]}"; do cmp -s "$results/$s.hash.$first" "$results/$s.hash.$j" || all=no; done
    [ "$all" = yes ] && same=$((same + 1))
  done
  check "output byte-identical whatever the threads" "$same" ">=" "${#sizes[@]}" "$same of ${#sizes[@]} sizes (scripts and page, every run)"
  peer_t=$(t "$big" peer)
  if [ -n "$peer_t" ]; then
    check "peer vs build, postgres" "$(ratio "$peer_t" "$bpg")" ">=" 100 "$(ratio "$peer_t" "$bpg")x faster (at least 100x)"
  fi
  page=$(awk '/^P\t/{print $2}' "$out/n$big/sizes.txt")
  last=${threads[-1]}
  docs_mem=$(m "$big" "docs.$last")
  limit=$(awk -v p="$page" 'BEGIN { print (3 * p + 20 * 1048576) / 1024 }')
  check "docs peak memory" "$docs_mem" "<=" "$limit" "$(fmt_mem "$docs_mem") (at most 3 x page + 20 MiB = $(fmt_mem "${limit%.*}"))"
  build_mem=0
  for j in "${threads[@]}"; do
    for name in build4 rebuild4 changed4 standards4; do
      build_mem=$(awk -v a="$build_mem" -v b="$(m "$big" "$name.$j")" 'BEGIN { print (b > a ? b : a) }')
    done
  done
  check "build peak memory, every case" "$build_mem" "<=" 65536 "$(fmt_mem "$build_mem") (at most 64 MiB)"
  all_cases=(buildpg importpg)
  for j in "${threads[@]}"; do
    all_cases+=("build4.$j" "changed4.$j" "standards4.$j" "check4.$j" "diff4.$j" "docs.$j")
  done
  if [ "$small" != "$big" ]; then
    factor=$((big / small))
    for name in "${all_cases[@]}"; do
      lin=$(ratio "$(t "$big" "$name")" "$(t "$small" "$name")")
      limit=$(awk -v f="$factor" 'BEGIN { print f * 1.1 }')
      check "$name time, ${factor}x the entities" "$lin" "<=" "$limit" "${lin}x (at most ${limit}x)"
    done
  fi
  for s in "${sizes[@]}"; do
    if [ "$s" -gt "$big" ]; then
      factor=$((s / big))
      for name in "${all_cases[@]}"; do
        [ -n "$(t "$s" "$name")" ] || continue
        lin=$(ratio "$(t "$s" "$name")" "$(t "$big" "$name")")
        limit=$(awk -v f="$factor" 'BEGIN { print f * 1.1 }')
        check "$name time, $(commas "$big") -> $(commas "$s") entities" "$lin" "<=" "$limit" "${lin}x (at most ${limit}x)"
      done
    fi
  done
  for s in "${sizes[@]}"; do
    [ "$s" = 1000 ] || continue
    ipg=$(t 1000 importpg) bpg1=$(t 1000 buildpg)
    check "import of 1,000 tables vs build of them, postgres" "$(ratio "$ipg" "$bpg1")" "<=" 1 "$(ratio "$ipg" "$bpg1")x (at most 1x)"
  done
  sv=$(median "$results/startup.version" '$1') sh=$(median "$results/startup.hello" '$1')
  check "morvane --version vs static hello-world" "$(ratio "$sv" "$sh")" "<=" 3 "$(ratio "$sv" "$sh")x (at most 3x)"
  for s in "${peer_failed[@]}"; do
    echo "  the peer converter failed at $(commas "$s") entities (see bench/out/results/$s.peer.err)"
  done
} | tee "$out/report.txt"
