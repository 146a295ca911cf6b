#!/usr/bin/env bash
# Benchmarks of the offline host, with the reference companion running:
#   1. speed: `calvento-host render` of a 10-minute 48 kHz mono file with no tool switched on,
#      against copying the same file twice with cp (goal: at most 2x);
#   2. memory: peak resident memory of a 1-minute and a 10-minute render (goal: within 10 %).
#
# Usage: scripts/bench_host.sh [BUILD_DIR]   (default build/linux; configured with the linux
# preset and built when the programs are missing). Uses hyperfine when it is installed,
# plain timing loops otherwise; /usr/bin/time (Debian package "time") for the memory figures.
# Everything runs in a temporary folder, with HOME pointing into it so that the exchange
# file stays there too; the companion is stopped on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/linux}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

if [ ! -x "$build/calvento-host" ] || [ ! -x "$build/companion/reference-companion" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset linux -B "$build" >/dev/null
  fi
  cmake --build "$build" -j2 --target calvento-host Calvento reference-companion >/dev/null
fi
for tool in sox /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench_host: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/calvento-bench.XXXXXX")
companion_pid=""
cleanup() {
  if [ -n "$companion_pid" ]; then
    kill "$companion_pid" 2>/dev/null || true
    wait "$companion_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

export HOME="$work/home"
mkdir -p "$HOME"
host="$build/calvento-host"

"$build/companion/reference-companion" >"$work/companion.log" 2>&1 &
companion_pid=$!
for _ in $(seq 1 200); do
  grep -q "listening on" "$work/companion.log" 2>/dev/null && break
  kill -0 "$companion_pid" 2>/dev/null || { cat "$work/companion.log" >&2; exit 1; }
  sleep 0.05
done
grep -q "listening on" "$work/companion.log" || { echo "bench_host: the companion does not listen" >&2; exit 1; }

echo "bench_host: generating 10-minute 48 kHz mono files (float 32 and PCM 16) and a 1-minute one"
sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/in10-float.wav" synth 600 pinknoise vol 0.5
sox -n -r 48000 -c 1 -b 16 "$work/in10-pcm16.wav" synth 600 pinknoise vol 0.5
sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/in1-float.wav" synth 60 pinknoise vol 0.5
# Each input once through the host, so that its header is the one the host writes and a
# render with no tool switched on gives the same bytes back.
for f in in10-float in10-pcm16 in1-float; do
  "$host" render "$work/$f.wav" "$work/$f.tmp.wav" >/dev/null
  mv "$work/$f.tmp.wav" "$work/$f.wav"
done

# --- 1. speed: median seconds of the render and of two copies ----------------------------
median_of_json() {
  python3 -c '
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
print(r["render"], r["cp twice"])' "$1"
}
median_of_lines() { sort -g | sed -n 5p; }

measure() { # input -> "render_s copy_s"
  local in=$1 out="$work/out.wav"
  "$host" render "$in" "$out" >/dev/null # warm-up, and a check that the render succeeds
  if ! cmp -s "$in" "$out"; then
    echo "bench_host: with no tool switched on the output should equal the input" >&2
    exit 1
  fi
  if command -v hyperfine >/dev/null; then
    hyperfine --style none --warmup 1 --runs 10 --export-json "$work/speed.json" \
      -n render "$host render $in $out" \
      -n "cp twice" "cp $in $work/c1.wav && cp $in $work/c2.wav" >/dev/null
    median_of_json "$work/speed.json"
  else
    local render_times=() copy_times=() start end
    for _ in $(seq 1 10); do
      start=$(date +%s.%N); "$host" render "$in" "$out" >/dev/null; end=$(date +%s.%N)
      render_times+=("$(python3 -c "print($end - $start)")")
      start=$(date +%s.%N); cp "$in" "$work/c1.wav"; cp "$in" "$work/c2.wav"; end=$(date +%s.%N)
      copy_times+=("$(python3 -c "print($end - $start)")")
    done
    echo "$(printf '%s\n' "${render_times[@]}" | median_of_lines)" \
      "$(printf '%s\n' "${copy_times[@]}" | median_of_lines)"
  fi
}

# --- 2. memory: peak resident set of one render -------------------------------------------
peak_kb() {
  /usr/bin/time -v "$host" render "$1" "$work/peak.wav" 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

echo
echo "== calvento-host render of a 10-minute 48 kHz mono file, no tool switched on, companion running"
echo "   (median of 10 runs; 'cp twice' copies the same file twice)"
for format in float pcm16; do
  read -r render_s copy_s < <(measure "$work/in10-$format.wav")
  ratio=$(python3 -c "print(f'{$render_s / $copy_s:.2f}')")
  printf '   %-6s  render %6.3f s   cp twice %6.3f s   ratio %5s x   (goal <= 2)\n' \
    "$format" "$render_s" "$copy_s" "$ratio"
done

peak1=$(peak_kb "$work/in1-float.wav")
peak10=$(peak_kb "$work/in10-float.wav")
growth=$(python3 -c "print(f'{($peak10 - $peak1) * 100.0 / $peak1:+.1f}')")
echo "== peak resident memory (float 32 input)"
printf '   1-minute render   %8s kB\n' "$peak1"
printf '   10-minute render  %8s kB   (%s %%, goal within 10 %%)\n' "$peak10" "$growth"
