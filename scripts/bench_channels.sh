#!/usr/bin/env bash
# Benchmark of channels rendered side by side: `calvento-host render` of 1, 2, 4 and 8-channel
# 48 kHz float files of the same length (60 s by default) with the reference companion's band
# filter on (--band 300:3000) and one tool (Gain -6 dB). Goal: the stereo render takes at most
# 1.3 x the mono one on a machine with two cores. The runs are interleaved (1, 2, 4, 8
# channels, again and again) and the medians compared, with the machine's load (uptime)
# printed before and after. Each render's CPU time (the host's and the companion's together)
# and CPU time / wall time (how many processors the render kept busy on average) are printed,
# and its peak resident memory, with that of a stereo render of twice the length (memory
# stays flat with length).
#
# Usage: scripts/bench_channels.sh [BUILD_DIR] [RUNS] [SECONDS]   (default build/linux, 5
# runs, 60 s). BUILD_DIR is configured with the linux preset and built when the programs are
# missing. Everything runs in a temporary folder with HOME pointing into it; the companion
# listens on the product port (nothing else may use it meanwhile) and is stopped on exit, also
# when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/linux}
runs=${2:-5}
seconds=${3:-60}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

if [ ! -x "$build/calvento-host" ] || [ ! -x "$build/companion/reference-companion" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset linux -B "$build" >/dev/null
  fi
  cmake --build "$build" -j2 --target calvento-host Calvento reference-companion >/dev/null
fi
for tool in sox /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "bench_channels: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/calvento-bench-channels.XXXXXX")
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
grep -q "listening on" "$work/companion.log" || { echo "bench_channels: the companion does not listen" >&2; exit 1; }

echo "bench_channels: $(nproc) processors; load before: $(uptime)"
for channels in 1 2 4 8; do
  sox -n -r 48000 -c "$channels" -b 32 -e floating-point "$work/in$channels.wav" \
    synth "$seconds" pinknoise vol 0.5
done
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/long2.wav" synth "$((2 * seconds))" pinknoise vol 0.5

python3 - "$runs" "$host" "$work" "$companion_pid" <<'PY'
import os, resource, statistics, subprocess, sys, time
runs, host, work, companion = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
tick = os.sysconf("SC_CLK_TCK")
def companion_cpu():
    fields = open(f"/proc/{companion}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick
options = ["--tool", "Gain=-6 dB", "--band", "300:3000"]
def render(name, extra=()):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    companion_before = companion_cpu()
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", host, "render", f"{work}/{name}.wav",
                           f"{work}/out-{name}.wav", *options, *extra],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime +
           companion_cpu() - companion_before)
    if done.returncode != 0:
        sys.exit(f"bench_channels: the render of {name} ended with {done.returncode}: {done.stderr}")
    cpus.setdefault(name, []).append(cpu)
    return wall, int(done.stderr.strip().splitlines()[-1])
cpus = {}
counts = [1, 2, 4, 8]
wall = {c: [] for c in counts}
memory = {c: 0 for c in counts}
for c in counts:
    render(f"in{c}")  # warm-up
for _ in range(runs):
    for c in counts:
        seconds, kb = render(f"in{c}")
        wall[c].append(seconds)
        memory[c] = max(memory[c], kb)
median = {c: statistics.median(wall[c]) for c in counts}
for c in counts:
    cpu = statistics.median(cpus[f"in{c}"])
    print(f"{c} channel{'s' if c > 1 else ' '}: {median[c]*1000:6.0f} ms  "
          f"({median[c]/median[1]:4.2f} x mono)  cpu {cpu*1000:6.0f} ms "
          f"(host and companion; cpu/wall {cpu/median[c]:4.2f})  peak {memory[c]/1024:5.1f} MB"
          + ("   goal <= 1.30 x" if c == 2 else ""))
serial = statistics.median([render("in2", ["--jobs", "1"])[0] for _ in range(runs)])
print(f"2 channels with --jobs 1: {serial*1000:6.0f} ms  ({serial/median[1]:4.2f} x mono)")
_, long_kb = render("long2")
print(f"stereo of twice the length: peak {long_kb/1024:5.1f} MB (the stereo render above: "
      f"{memory[2]/1024:5.1f} MB)")
PY
echo "bench_channels: load after: $(uptime)"
