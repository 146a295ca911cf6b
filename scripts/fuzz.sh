#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target for SECONDS (default 30) from its
# generated seed corpus. Any finding (crash, sanitizer report, leak, timeout, out of memory)
# stops the run with a non-zero exit; the input that caused it is kept in build/fuzz/findings/.
# With --runs N a target also stops after N executions (whichever comes first); naming targets
# runs only those.
# Usage: scripts/fuzz.sh [SECONDS] [--runs N] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: scripts/fuzz.sh [SECONDS] [--runs N] [TARGET...]" >&2; exit 2; }
number() { case "$1" in '' | *[!0-9]*) usage ;; esac; }

seconds=30
runs=()
chosen=()
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ] && [ -n "$1" ] && [ -z "${1//[0-9]/}" ]; then
  seconds="$1"; shift
fi
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) [ $# -ge 2 ] || usage; number "$2"; runs=("-runs=$2"); shift 2 ;;
    -*) usage ;;
    *) chosen+=("$1"); shift ;;
  esac
done
number "$seconds"

scripts/setup.sh # clang-14 with libFuzzer, on a fresh machine

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

build=build/fuzz
mkdir -p "$build/findings" "$build/logs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

if [ "${#chosen[@]}" -gt 0 ]; then
  for target in "${chosen[@]}"; do
    grep -qx "$target" "$build/fuzz/targets.txt" || { echo "fuzz: no target $target" >&2; exit 2; }
  done
  targets=$(printf '%s\n' "${chosen[@]}")
else
  targets=$(cat "$build/fuzz/targets.txt")
fi

failed=()
while read -r target; do
  [ -n "$target" ] || continue
  corpus="$build/corpus/$target"   # grows across runs; the seeds stay as generated
  mkdir -p "$corpus" "$build/fuzz/seeds/$target"
  log="$build/logs/$target.log"
  echo "=== fuzz $target for ${seconds}s"
  if "$build/fuzz/$target" "$corpus" "$build/fuzz/seeds/$target" \
      -max_total_time="$seconds" "${runs[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$target-" >"$log" 2>&1; then
    grep -E "DONE|stat::number_of_executed_units" "$log" | tail -2
  else
    echo "fuzz $target: FINDING (see $log and $build/findings/)" >&2
    tail -40 "$log" >&2
    failed+=("$target")
  fi
done <<<"$targets"

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no findings"
