#!/usr/bin/env bash
# Measures the catalogue at 1,000,000 books beside its references, on one generated file:
# load against load_literal (the copying order with unhinted inserts), search_one_field
# against `grep -c` of the same pattern, and save with its fsync; then, where xvfb-run is
# found and the benchmarks were built, the program's start at 1,000,000 books beside its floor
# (load + genres of the same file, each run in a fresh process), with the first row listed.
# Usage: scripts/bench-reference.sh   (after `make build`; BUILD=dir and RUNS=n to change)
set -euo pipefail

build=${BUILD:-build}
bench=$build/bench/folianto_bench
runs=${RUNS:-10}
[ -x "$bench" ] || { echo "no $bench: run make build first" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/folianto-reference-XXXXXX")
trap 'rm -rf "$dir"' EXIT

"$bench" --catalogue_dir="$dir" \
  --benchmark_filter='^(load_literal|load|save|search_one_field)/1000000/' \
  --benchmark_color=false | tee "$dir/bench.txt"

file=$dir/catalogue-1000000.txt
# A plain word, so grep's basic syntax and the search's Perl syntax read it alike.
pattern=$("$bench" --print_one_field_pattern)

# GNU grep treats an output of /dev/null like -q and stops at the first match, so the
# count goes to a file. One run first to warm the page cache as the benchmark had it.
grep -c -e "$pattern" "$file" > "$dir/count" || true
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  grep -c -e "$pattern" "$file" > "$dir/count" || true
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000 )))
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
grep_best=$(echo "$sorted" | head -1)
grep_median=$(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p")

# Real time of a benchmark in milliseconds, from its line: name, time, unit, CPU time, ...
ms() {
  awk -v name="$1/1000000/" 'index($1, name) == 1 {
    factor = $3 == "ns" ? 1e-6 : $3 == "us" ? 1e-3 : $3 == "s" ? 1e3 : 1
    printf "%.1f", $2 * factor }' "$dir/bench.txt"
}
load=$(ms load); literal=$(ms load_literal); search=$(ms search_one_field); save=$(ms save)
grep_ms=$(awk -v us="$grep_median" 'BEGIN { printf "%.1f", us / 1000 }')

echo
echo "catalogue: $(stat -c %s "$file") bytes, 1000000 books; pattern '$pattern'," \
     "grep -c counts $(cat "$dir/count") lines"
printf '%-34s %10s ms\n' "load_literal" "$literal" "load" "$load"
awk -v a="$literal" -v b="$load" 'BEGIN { printf "%-34s %10.2f x   (target: at least 4)\n", "load_literal / load", a / b }'
printf '%-34s %10s ms\n' "search_one_field" "$search"
printf '%-34s %10s ms   (best %s ms of %s runs)\n' "grep -c, median" "$grep_ms" \
       "$(awk -v us="$grep_best" 'BEGIN { printf "%.1f", us / 1000 }')" "$runs"
awk -v a="$search" -v b="$grep_ms" 'BEGIN { printf "%-34s %10.2f x   (target: at most 3)\n", "search_one_field / grep -c", a / b }'
printf '%-34s %10s ms   (target: under 1000)\n' "save, fsync included" "$save"

start=$build/bench/gui/folianto_start_bench
if [ -x "$start" ] && command -v xvfb-run >/dev/null; then
  echo
  echo "the program's start, 1000000 books (window mapped and first row beside load + genres):"
  xvfb-run -a "$start" 1000000 | grep -E "median|within|over|peak"
fi
