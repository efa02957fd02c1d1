#!/usr/bin/env bash
# Runs the fuzz targets built in BUILD_DIR, each for SECONDS, on a copy of its seed corpus
# in BUILD_DIR (so the repository stays clean), then prints each target's executions and
# corpus size. Fails on the first finding: a crash, a sanitizer report, a leak, a timeout or a
# failed check; libFuzzer's log and the input that caused it stay in BUILD_DIR.
#
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]      TARGET: load, search (default: both)
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [load] [search]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(load search)
source_dir=$(cd "$(dirname "$0")" && pwd)

# Input size caps and per-input time limits. A query of 256 bytes is enough for any regular
# expression feature; Boost.Regex gives up a runaway match on the small catalogue well
# within a second, so an input that takes 10 seconds is a hang.
declare -A max_len=([load]=4096 [search]=256)
# A search stops itself after 10 s; the sanitizers may let one slow field take as long again.
declare -A timeout=([load]=10 [search]=60)

summary=()
for target in "${targets[@]}"; do
  [ -n "${max_len[$target]:-}" ] || { echo "unknown fuzz target: $target" >&2; exit 2; }
  binary="$build/fuzz_$target"
  work="$build/run/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings" "$work/tmp"
  cp -R "$source_dir/corpus/$target/." "$work/corpus/"
  log="$work/fuzz.log"
  echo "fuzz_$target: fuzzing for ${seconds} s (log: $log)"
  status=0
  TMPDIR="$work/tmp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ASAN_OPTIONS=detect_stack_use_after_return=1:strict_string_checks=1 \
    "$binary" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
      -timeout="${timeout[$target]}" -dict="$source_dir/$target.dict" \
      -print_final_stats=1 -artifact_prefix="$work/findings/" "$work/corpus" \
      >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  inputs=$(find "$work/corpus" -type f | wc -l)
  bytes=$(find "$work/corpus" -type f -printf '%s\n' | awk '{ total += $1 } END { print total + 0 }')
  coverage=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  findings=$(find "$work/findings" -type f | wc -l)
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz_$target: FINDING (exit status $status); input(s) in $work/findings:" >&2
    ls -l "$work/findings" >&2
    exit 1
  fi
  rm -rf "$work/tmp"
  line="fuzz_$target: ${executions:-?} executions in ${seconds} s, corpus ${inputs} inputs (${bytes} bytes), ${coverage:-cov: ?}, no finding"
  echo "$line"
  summary+=("$line")
done
echo "--- fuzzing summary"
printf '%s\n' "${summary[@]}"
