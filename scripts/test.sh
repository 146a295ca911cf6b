#!/usr/bin/env bash
# The project's test command: set-up, then the native, sanitizer and Windows (Wine) builds
# with their tests. Pass preset names to run only those, e.g. scripts/test.sh linux.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

presets=("$@")
if [ "${#presets[@]}" -eq 0 ]; then presets=(linux linux-asan windows); fi

for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  echo "=== $preset: tests"
  ctest --preset "$preset"
done
