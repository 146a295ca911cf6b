#!/usr/bin/env bash
# Checks that every C and C++ source of the repository is formatted as .clang-format says
# (clang-format-14); prints each difference and fails when there is one. Fix with:
#   git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format-14 -i
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror
