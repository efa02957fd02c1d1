#!/usr/bin/env bash
# Runs the fuzz targets built in BUILD_DIR (TARGET: load, search, csv, transfer; default: all).
#
#   fuzz/run.sh test BUILD_DIR [TARGET...]
#       Replays every input of the seed corpus (fuzz/corpus/TARGET) and every input a fuzzer
#       ever found (fuzz/regressions/TARGET), then fuzzes FUZZ_RUNS inputs (default 200000)
#       from the seed FUZZ_SEED (default 1) on a copy of both: the same inputs on every run.
#   fuzz/run.sh long BUILD_DIR SECONDS [TARGET...]
#       Fuzzes the targets side by side for SECONDS each, each in FUZZ_JOBS processes
#       (default 1; more runs libFuzzer's fork mode, which shares one corpus). Afterwards the inputs that reached
#       new code are merged into fuzz/corpus/TARGET, and the inputs of any finding are saved
#       in fuzz/regressions/TARGET, for the next commit (name each after the fault once it is
#       mended).
#
# Both fail on a finding: a crash, a sanitizer report, a leak, a timeout or a failed check;
# libFuzzer's log stays in BUILD_DIR/run/TARGET. Each run ends by printing each target's
# executions, executions a second and corpus size.
set -euo pipefail
# Without address-space randomisation where the system allows it: some of Boost.Regex's paths
# depend on where its blocks lie, so that two runs from one seed would otherwise differ.
fixed_layout=()
setarch "$(uname -m)" -R true 2>/dev/null && fixed_layout=(setarch "$(uname -m)" -R)

usage() {
  echo "usage: $0 test BUILD_DIR [TARGET...] | $0 long BUILD_DIR SECONDS [TARGET...]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
mode=$1
build=$(cd "$2" && pwd)
shift 2
seconds=
if [ "$mode" = long ]; then
  [ $# -ge 1 ] || usage
  seconds=$1
  shift
elif [ "$mode" != test ]; then
  usage
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(load search csv transfer)
source_dir=$(cd "$(dirname "$0")" && pwd)
runs=${FUZZ_RUNS:-200000}
seed=${FUZZ_SEED:-1}
jobs=${FUZZ_JOBS:-1}
parallel=()
# Fork mode passes over timeouts and running out of memory unless told otherwise.
[ "$jobs" -le 1 ] || parallel=(-fork="$jobs" -ignore_timeouts=0 -ignore_ooms=0 -ignore_crashes=0)

# Input size caps and per-input time limits: a query of 256 bytes is enough for any feature of
# the pattern syntax, and Boost.Regex gives up a runaway match on the small catalogue within a
# second, so an input that takes 20 seconds is a hang the search does not refuse. A file to
# import of 4096 bytes holds every layout's header and rows with every kind of quoting.
declare -A max_len=([load]=4096 [search]=256 [csv]=4096 [transfer]=4096)
declare -A timeout=([load]=10 [search]=20 [csv]=10 [transfer]=10)

# Allocation stacks of one frame: unwinding the stack at every allocation took a fifth of the
# time. Replay a finding without these options for the full report.
export ASAN_OPTIONS=malloc_context_size=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# fuzz TARGET ARGS...: libFuzzer on the target with its options, output in its log, run in
# the target's work directory (ARGS name the corpus relative to it). It runs there with
# relative paths and a fixed environment: the program's arguments and environment lie at the
# top of its stack, so that from a clone at another path, or with other variables set, the
# stack would begin elsewhere, and the same seed reach other inputs.
fuzz() {
  local target=$1
  shift
  local work="$build/run/$target"
  cp "$source_dir/$target.dict" "$work/dict"
  (cd "$work" && env -i PATH=/usr/local/bin:/usr/bin:/bin TMPDIR=tmp \
    ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="$UBSAN_OPTIONS" \
    "${fixed_layout[@]}" "../../fuzz_$target" -max_len="${max_len[$target]}" \
    -timeout="${timeout[$target]}" -dict=dict -reload=0 -print_final_stats=1 \
    -artifact_prefix=findings/ "$@" >>fuzz.log 2>&1)
}

prepare() {
  local target=$1 work="$build/run/$1"
  [ -n "${max_len[$target]:-}" ] || { echo "unknown fuzz target: $target" >&2; exit 2; }
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings" "$work/tmp" "$source_dir/regressions/$target"
  cp -R "$source_dir/corpus/$target/." "$work/corpus/"
  cp -R "$source_dir/regressions/$target/." "$work/corpus/"
}

# report TARGET STATUS: prints the target's figures, or its finding and fails.
report() {
  local target=$1 status=$2 work="$build/run/$1"
  local log="$work/fuzz.log"
  local executions rate inputs findings
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  if [ -z "$executions" ]; then
    # Fork mode prints no final figures; its last status line holds the total so far.
    executions=$(sed -n 's/^#\([0-9]*\): .* time: \([0-9]*\)s.*/\1/p' "$log" | tail -n 1)
    local elapsed
    elapsed=$(sed -n 's/^#\([0-9]*\): .* time: \([0-9]*\)s.*/\2/p' "$log" | tail -n 1)
    [ -z "$executions" ] || [ "${elapsed:-0}" -eq 0 ] || rate=$((executions / elapsed))
  fi
  inputs=$(find "$work/corpus" -type f | wc -l)
  findings=$(find "$work/findings" -type f | wc -l)
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    tail -n 60 "$log"
    if [ "$mode" = long ] && [ "$findings" -ne 0 ]; then
      cp "$work/findings/"* "$source_dir/regressions/$target/"
      echo "fuzz_$target: FINDING (exit status $status), saved in fuzz/regressions/$target:" >&2
    else
      echo "fuzz_$target: FINDING (exit status $status); input(s) in $work/findings:" >&2
    fi
    ls -l "$work/findings" >&2
    return 1
  fi
  echo "fuzz_$target: ${executions:-?} executions (${rate:-?} a second), corpus ${inputs} inputs, no finding"
}

failed=0
if [ "$mode" = test ]; then
  for target in "${targets[@]}"; do
    prepare "$target"
    work="$build/run/$target"
    echo "fuzz_$target: replaying the corpus and the regressions, then $runs inputs from seed $seed"
    status=0
    # Each input once: a file given by name is run, not fuzzed.
    find "$source_dir/corpus/$target" "$source_dir/regressions/$target" -type f -print0 |
      xargs -0 -r "$build/fuzz_$target" -timeout="${timeout[$target]}" \
        >>"$work/fuzz.log" 2>&1 || status=$?
    [ "$status" -ne 0 ] || fuzz "$target" -runs="$runs" -seed="$seed" corpus || status=$?
    report "$target" "$status" || failed=1
    [ "$failed" -eq 0 ] || exit 1
  done
else
  pids=()
  for target in "${targets[@]}"; do
    prepare "$target"
    echo "fuzz_$target: fuzzing for $seconds s in $jobs process(es) (log: $build/run/$target/fuzz.log)"
    fuzz "$target" -max_total_time="$seconds" "${parallel[@]}" corpus &
    pids+=($!)
  done
  for i in "${!targets[@]}"; do
    target=${targets[$i]}
    status=0
    wait "${pids[$i]}" || status=$?
    if report "$target" "$status"; then
      before=$(find "$source_dir/corpus/$target" -type f | wc -l)
      "$build/fuzz_$target" -merge=1 "$source_dir/corpus/$target" "$build/run/$target/corpus" \
        >"$build/run/$target/merge.log" 2>&1
      after=$(find "$source_dir/corpus/$target" -type f | wc -l)
      echo "fuzz_$target: $((after - before)) inputs that reach new code merged into fuzz/corpus/$target"
    else
      failed=1
    fi
  done
fi
exit "$failed"
