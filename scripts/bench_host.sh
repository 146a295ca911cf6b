#!/usr/bin/env bash
# Benchmarks of the offline host, with the reference companion running on the product port
# and no tool switched on:
#   1. speed: `calvento-host render` of a 10-minute 48 kHz mono file against the raw pipeline
#      (bench/raw_pipeline.c: the same bytes moved with plain read/write calls; goal: CPU time
#      at most 1.10x and wall-clock time at most 1.2x for float 32 and PCM 16 inputs), for
#      float 32, PCM 16 and PCM 24 inputs. The runs are interleaved (raw pipeline,
#      render, two copies with cp, again and again) and the medians compared, so that neither
#      side profits from the other's warm state or from a quiet moment of the machine.
#      Copying the file twice with cp is a second reference.
#   2. memory: peak resident memory of a 1-minute and a 10-minute render (goal: within 10 %).
#
# Usage: scripts/bench_host.sh [BUILD_DIR] [RUNS]   (default build/linux and 9 runs; BUILD_DIR
# is configured with the linux preset and built when the programs are missing). Uses
# /usr/bin/time (Debian package "time") for the memory figures. Everything runs in a
# temporary folder, with HOME pointing into it so that the exchange file stays there too;
# the companion is stopped on exit, also when a step fails. The companion listens on the
# product port: nothing else may use it meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/linux}
runs=${2:-9}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

if [ ! -x "$build/calvento-host" ] || [ ! -x "$build/companion/reference-companion" ] ||
  [ ! -x "$build/bench/calvento_raw_pipeline" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset linux -B "$build" >/dev/null
  fi
  cmake --build "$build" -j2 --target calvento-host Calvento reference-companion \
    calvento_raw_pipeline >/dev/null
fi
for tool in sox /usr/bin/time python3; do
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

echo "bench_host: machine load before: $(uptime)"
echo "bench_host: generating 10-minute 48 kHz mono files (float 32, PCM 16, PCM 24) and a 1-minute one"
sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/in10-float32.wav" synth 600 pinknoise vol 0.5
sox -n -r 48000 -c 1 -b 16 "$work/in10-pcm16.wav" synth 600 pinknoise vol 0.5
sox -n -r 48000 -c 1 -b 24 "$work/in10-pcm24.wav" synth 600 pinknoise vol 0.5
sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/in1-float32.wav" synth 60 pinknoise vol 0.5
# Each input once through the host, so that its header is the one the host writes and a
# render with no tool switched on gives the same bytes back.
for f in in10-float32 in10-pcm16 in10-pcm24 in1-float32; do
  "$host" render "$work/$f.wav" "$work/$f.tmp.wav" >/dev/null
  mv "$work/$f.tmp.wav" "$work/$f.wav"
done

# The data chunks of two WAV files hold the same bytes (their headers may differ).
same_samples() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
def data(path):
    with open(path, "rb") as f:
        b = f.read()
    at = 12
    while at + 8 <= len(b):
        ident, size = b[at:at + 4], struct.unpack("<I", b[at + 4:at + 8])[0]
        if ident == b"data":
            return b[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    return None
a, b = data(sys.argv[1]), data(sys.argv[2])
sys.exit(0 if a is not None and a == b else 1)
PY
}

# --- 1. speed: interleaved runs, medians of wall-clock and user time ----------------------
measure() { # input -> one line of figures
  local in=$1 out="$work/out.wav"
  "$host" render "$in" "$out" >/dev/null # warm-up, and a check that the render succeeds
  if ! same_samples "$in" "$out"; then
    echo "bench_host: with no tool switched on the output's samples should equal the input's" >&2
    exit 1
  fi
  "$build/bench/calvento_raw_pipeline" "$in" "$work/raw-out.wav" "$work/raw-exchange.wav"
  cmp -s "$in" "$work/raw-out.wav" || { echo "bench_host: the raw pipeline's output differs" >&2; exit 1; }
  python3 - "$runs" "$in" "$out" "$host" "$build/bench/calvento_raw_pipeline" "$work" <<'PY'
import os, resource, statistics, subprocess, sys, time
runs, src, out, host, raw, work = int(sys.argv[1]), *sys.argv[2:]
commands = {
    "raw": [[raw, src, f"{work}/raw-out.wav", f"{work}/raw-exchange.wav"]],
    "render": [[host, "render", src, out]],
    "cp": [["cp", src, f"{work}/c1.wav"], ["cp", src, f"{work}/c2.wav"]],
}
wall = {name: [] for name in commands}
user = {name: [] for name in commands}
cpu = {name: [] for name in commands}
for _ in range(runs):
    for name, steps in commands.items():
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        for step in steps:
            # As a script runs it: no terminal, so no progress bar and no summary line.
            subprocess.run(step, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        wall[name].append(time.perf_counter() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        user[name].append(after.ru_utime - before.ru_utime)
        cpu[name].append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
m, u, c = ({name: statistics.median(values) for name, values in table.items()}
           for table in (wall, user, cpu))
print(f"render {m['render']*1000:4.0f} ms (user {u['render']*1000:3.0f}, cpu {c['render']*1000:3.0f})  "
      f"raw {m['raw']*1000:4.0f} ms (user {u['raw']*1000:3.0f}, cpu {c['raw']*1000:3.0f})  "
      f"cp twice {m['cp']*1000:4.0f} ms  |  render/raw {m['render']/m['raw']:4.2f} x "
      f"(goal <= 1.2), cpu {c['render']/c['raw']:4.2f} x (goal <= 1.10)  |  render/cp {m['render']/m['cp']:4.2f} x")
PY
}

# --- 2. memory: peak resident set of one render -------------------------------------------
peak_kb() {
  /usr/bin/time -v "$host" render "$1" "$work/peak.wav" 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

echo
echo "== calvento-host render of a 10-minute 48 kHz mono file, no tool switched on, companion running"
echo "   (medians of $runs interleaved runs each of: raw pipeline, render, cp twice; cpu = user + system"
echo "   time, which a loaded machine disturbs less than the wall-clock time)"
for format in float32 pcm16 pcm24; do
  line=$(measure "$work/in10-$format.wav")
  printf '   %-7s  %s\n' "$format" "$line"
done

peak1=$(peak_kb "$work/in1-float32.wav")
peak10=$(peak_kb "$work/in10-float32.wav")
growth=$(python3 -c "print(f'{($peak10 - $peak1) * 100.0 / $peak1:+.1f}')")
echo "== peak resident memory (float 32 input)"
printf '   1-minute render   %8s kB\n' "$peak1"
printf '   10-minute render  %8s kB   (%s %%, goal within 10 %%)\n' "$peak10" "$growth"
echo "bench_host: machine load after: $(uptime)"
