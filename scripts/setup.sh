#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those that are missing) and
# prepares the Wine prefix the Windows tests run in. Safe to run again.
#
# scripts/setup.sh --demo installs only what the demo needs (the native build, libsndfile,
# Cairo, sox) and prepares no Wine prefix.
set -euo pipefail

demo_only=0
if [ "${1:-}" = "--demo" ]; then demo_only=1; fi

packages=(
  build-essential cmake ninja-build pkg-config git
  clang-14 clang-format-14 libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth wixl msitools
  libsndfile1-dev libcairo2-dev fonts-liberation
  sox python3 procps time hyperfine locales
)

if [ "$demo_only" -eq 1 ]; then
  packages=(
    build-essential cmake ninja-build pkg-config
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libsndfile1-dev libcairo2-dev fonts-liberation sox python3
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ "$demo_only" -eq 1 ]; then exit 0; fi

# A comma-decimal locale, for the test that the editor reads numbers the same under it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "setup: generating the locale de_DE.UTF-8"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null ||
    echo "setup: could not generate de_DE.UTF-8; the editor's locale test will skip"
fi

export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-calvento}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "setup: preparing Wine prefix $WINEPREFIX"
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
fi
