#!/usr/bin/env bash
# The project's test command: set-up, then the native, sanitizer and Windows (Wine) builds
# with their tests (linux-tsan builds only the host and the bundle and runs the validator's
# threads check under ThreadSanitizer). Pass preset names to run only those, e.g.
# scripts/test.sh linux.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

presets=("$@")
if [ "${#presets[@]}" -eq 0 ]; then presets=(linux linux-asan linux-tsan windows); fi

# The Windows tests start hundreds of short Wine processes. One Wine session is kept up for the
# whole lane, booted here with its standard streams on /dev/null: Wine's own background
# processes (services, explorer, ...) inherit the streams of the program that starts the
# session, and a test whose output pipe they held would never be seen to end.
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-calvento}"
start_wine_session() {
  wineserver -p 2>/dev/null || true
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot </dev/null >/dev/null 2>&1 || true
}
stop_wine_session() { wineserver -k 2>/dev/null || true; }

for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  echo "=== $preset: tests"
  if [ "$preset" = windows ]; then
    # The editor's picture test compares the Windows window with the native picture of the same
    # state: it needs the native host, bundle and companion (the linux preset's). The
    # cross-build test renders the same files with both builds and compares the bytes.
    cmake --preset linux >/dev/null
    cmake --build --preset linux -j "$(nproc)" --target calvento-host Calvento reference-companion \
      host_cross_build_test
    # Wine makes windows only on an X display, and its desktop process is tied to one: the
    # whole session, from wineboot on, runs on one virtual display (24-bit colour), so that the
    # editor's window tests find a desktop ready on it. (A session booted without a display
    # fails the first window it is asked for.)
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
      "$(declare -f start_wine_session stop_wine_session)
       trap stop_wine_session EXIT
       start_wine_session
       rc=0
       ctest --preset windows || rc=1
       CALVENTO_CROSS_BUILD=1 ctest --preset linux -R HostCrossBuild || rc=1
       exit \$rc"
  else
    ctest --preset "$preset"
  fi
done
