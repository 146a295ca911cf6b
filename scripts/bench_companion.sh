#!/usr/bin/env bash
# Benchmarks of the reference companion's processing, through `calvento-host render` with the
# companion running on the product port, against sox doing the same on the same file:
#   1. speed: a 20-minute 48 kHz mono float file (MINUTES to change it), each case's render
#      against its sox command, interleaved (render, sox, again and again), medians compared:
#        band:      --band 200:4000 --tool "Gain=-6 dB"   against  sox sinc 200-4000   (goal <= 2x)
#        gain:      --tool "Gain=-6 dB"                    against  sox vol -6dB        (goal <= 1.5x)
#        dc:        --tool "DC removal=Subtract mean"      against  sox dcshift -0.01   (goal <= 1.5x)
#        fade:      --tool "Fade in=1 s" --tool "Fade out=1 s" against sox fade 1 -0 1 (goal <= 1.5x)
#        normalise: --tool "Peak normalise=-1 dBFS"        against  sox norm -1         (goal <= 1.5x)
#      CPU time: the host's and sox's from getrusage of the children, plus the companion's own
#      (from /proc/PID/stat) for the render.
#   2. memory: the companion's and the host's peak resident memory for a band render with a
#      peak normaliser (two passes) of a 1-minute and a 60-minute file.
#
# Usage: scripts/bench_companion.sh [BUILD_DIR] [RUNS] [MINUTES]   (default build/linux, 5, 20).
# Linux only (reads /proc). Everything runs in a temporary folder with HOME pointing into it;
# the companion is stopped on exit. The companion listens on the product port: run it in a
# network namespace of its own (unshare -n) or under flock on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/linux}
runs=${2:-5}
minutes=${3:-20}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

if [ ! -x "$build/calvento-host" ] || [ ! -x "$build/companion/reference-companion" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset linux -B "$build" >/dev/null
  fi
  cmake --build "$build" -j2 --target calvento-host Calvento reference-companion >/dev/null
fi
for tool in sox /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "bench_companion: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/calvento-bench-companion.XXXXXX")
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
grep -q "listening on" "$work/companion.log" || { echo "bench_companion: the companion does not listen" >&2; exit 1; }

echo "bench_companion: machine load before: $(uptime)"
echo "bench_companion: generating a $minutes-minute 48 kHz mono float file"
sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/in.wav" synth "$((minutes * 60))" pinknoise vol 0.5

# --- 1. speed -------------------------------------------------------------------------------
python3 - "$runs" "$host" "$work" "$companion_pid" <<'PY'
import os, resource, statistics, subprocess, sys, time
runs, host, work, companion = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
src = f"{work}/in.wav"
ticks = os.sysconf("SC_CLK_TCK")
def companion_cpu():
    with open(f"/proc/{companion}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks
cases = [
    ("band", ["--band", "200:4000", "--tool", "Gain=-6 dB"], ["sinc", "200-4000"], 2.0),
    ("gain", ["--tool", "Gain=-6 dB"], ["vol", "-6dB"], 1.5),
    ("dc", ["--tool", "DC removal=Subtract mean"], ["dcshift", "-0.01"], 1.5),
    ("fade", ["--tool", "Fade in=1 s", "--tool", "Fade out=1 s"], ["fade", "1", "-0", "1"], 1.5),
    ("normalise", ["--tool", "Peak normalise=-1 dBFS"], ["norm", "-1"], 1.5),
]
def timed(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    before_companion = companion_cpu()
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
    return wall, cpu + companion_cpu() - before_companion
print(f"== {runs} interleaved runs per case (render, sox); medians; cpu = user + system, the "
      f"render's with the companion's")
for name, options, effect, goal in cases:
    out = f"{work}/out-{name}.wav"
    render = [host, "render", src, out] + options
    sox = ["sox", src, "-b", "32", "-e", "floating-point", f"{work}/sox-{name}.wav"] + effect
    timed(render)  # warm-up, and a check that it succeeds
    walls = {"render": [], "sox": []}
    cpus = {"render": [], "sox": []}
    for _ in range(runs):
        for side, command in (("render", render), ("sox", sox)):
            wall, cpu = timed(command)
            walls[side].append(wall)
            cpus[side].append(cpu)
    w = {k: statistics.median(v) for k, v in walls.items()}
    c = {k: statistics.median(v) for k, v in cpus.items()}
    print(f"   {name:9s} render {w['render']:6.2f} s (cpu {c['render']:6.2f})  sox {w['sox']:6.2f} s "
          f"(cpu {c['sox']:6.2f})  |  wall {w['render']/w['sox']:4.2f} x, cpu "
          f"{c['render']/c['sox']:4.2f} x  (goal <= {goal})", flush=True)
PY

# --- 2. memory ------------------------------------------------------------------------------
companion_peak_kb() {
  awk '/VmHWM/ { print $2 }' "/proc/$companion_pid/status"
}
memory() { # minutes
  sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/mem.wav" synth "$(($1 * 60))" pinknoise vol 0.5
  echo 5 >"/proc/$companion_pid/clear_refs"
  local host_kb
  host_kb=$(/usr/bin/time -v "$host" render "$work/mem.wav" "$work/mem-out.wav" --band 200:4000 \
    --tool "Peak normalise=-1 dBFS" 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')
  printf '   %3d minutes: companion %8s kB, host %8s kB\n' "$1" "$(companion_peak_kb)" "$host_kb"
  rm -f "$work/mem.wav" "$work/mem-out.wav"
}
echo "== peak resident memory, band 200:4000 with a peak normaliser (companion: since the job began)"
memory 1
memory 60
echo "bench_companion: machine load after: $(uptime)"
