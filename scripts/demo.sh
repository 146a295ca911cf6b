#!/usr/bin/env bash
# The main job, start to finish: set-up, build, start the reference companion, make a demo
# input, render it through the Calvento plug-in with a few of the companion's tools switched
# on, and print what changed. The companion is stopped on exit, also when a step fails.
#
# Usage: scripts/demo.sh            (results in out/: demo-input.wav, demo-processed.wav,
#                                    demo-report.json, demo-state.chunk, demo-editor.png)
#
# The plug-in's exchange file lives under the user's profile folder; the demo points HOME at
# out/demo-profile for the host and the companion, so that nothing lands in your own home.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh --demo

echo "demo: configuring and building (preset linux)"
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target calvento-host Calvento reference-companion >/dev/null
build="$root/build/linux"
host="$build/calvento-host"

out="$root/out"
mkdir -p "$out/demo-profile"
export HOME="$out/demo-profile"

companion_pid=""
stop_companion() {
  if [ -n "$companion_pid" ]; then
    kill "$companion_pid" 2>/dev/null || true
    wait "$companion_pid" 2>/dev/null || true
    companion_pid=""
  fi
}
trap stop_companion EXIT
trap 'stop_companion; exit 130' INT TERM

echo "demo: starting the reference companion on port 51121"
"$build/companion/reference-companion" >"$out/demo-companion.log" 2>&1 &
companion_pid=$!
for _ in $(seq 1 200); do
  grep -q "listening on" "$out/demo-companion.log" 2>/dev/null && break
  if ! kill -0 "$companion_pid" 2>/dev/null; then
    companion_pid=""
    echo "demo: the companion did not start:" >&2
    cat "$out/demo-companion.log" >&2
    exit 1
  fi
  sleep 0.05
done
grep -q "listening on" "$out/demo-companion.log" || { echo "demo: the companion does not listen" >&2; exit 1; }

# The tools and presets are chosen by name in the plug-in's editor, as a user does: DC removal
# (subtract the mean), peak normalise to -1 dBFS, fade out 1 s.
tools=(--tool "DC removal=Subtract mean" --tool "Peak normalise=-1 dBFS" --tool "Fade out=1 s")

echo "demo: making a 6-second stereo input (a quiet chord with a DC offset)"
sox -n -r 48000 -b 16 -c 2 "$out/demo-input.wav" \
  synth 6 sine 220 sine 331 tremolo 3 40 vol 0.2 dcshift 0.08

echo "demo: rendering through the plug-in: ${tools[*]}"
status=0
"$host" render "$out/demo-input.wav" "$out/demo-processed.wav" "${tools[@]}" \
  --report "$out/demo-report.json" --save-state "$out/demo-state.chunk" \
  --png "$out/demo-editor.png" || status=$?

stop_companion

levels() { # file -> "peak_dBFS rms_dBFS" of all channels
  sox "$1" -n stats 2>&1 | awk '/^Pk lev dB/ { pk = $4 } /^RMS lev dB/ { rms = $4 } END { print pk, rms }'
}
read -r in_peak in_rms < <(levels "$out/demo-input.wav")
read -r out_peak out_rms < <(levels "$out/demo-processed.wav")
comm=$(python3 - "$out/demo-report.json" <<'EOF' 2>/dev/null || echo "no report"
import json, sys
report = json.load(open(sys.argv[1]))
print("; ".join("channel %d: status %d, %s" % (c["channel"], c["comm"], c["meaning"])
                for c in report["channels"])
      + '; editor says "%s"' % report.get("statusLine", {}).get("text", ""))
EOF
)
echo
echo "== Calvento demo"
case $status in
  0) echo "   status: processed by the companion (exit 0; $comm)" ;;
  3) echo "   status: passed through unprocessed (exit 3; $comm)" ;;
  *) echo "   status: failed (exit $status)" ;;
esac
printf '   before: peak %6s dBFS   RMS %6s dBFS   %s\n' "$in_peak" "$in_rms" "out/demo-input.wav"
printf '   after:  peak %6s dBFS   RMS %6s dBFS   %s\n' "$out_peak" "$out_rms" "out/demo-processed.wav"
echo "   report: out/demo-report.json   saved state: out/demo-state.chunk"
echo "   editor: out/demo-editor.png"
exit "$status"
