#!/usr/bin/env bash
# check_exports.sh TOOL LIBRARY: the library exports exactly the seven entry points.
set -euo pipefail
tool=$1
library=$2
expected="ACFCanUnloadNow ACFGetClassFactory ACFGetSDKVersion ACFRegisterComponent ACFRegisterPlugin ACFShutdown ACFStartup"
case "$library" in
  *.so)
    actual=$("$tool" -D --defined-only "$library" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sort | tr '\n' ' ')
    ;;
  *)
    # The export table of a PE file, as objdump prints it: "[Ordinal] Name" lines.
    actual=$("$tool" -p "$library" | awk '/\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^\t\[/ {print $NF} t && /^$/ {t=0}' | sort | tr '\n' ' ')
    ;;
esac
if [ "${actual% }" != "$expected" ]; then
  echo "exports of $library:"; echo "  expected: $expected"; echo "  actual:   ${actual% }"
  exit 1
fi
echo "exports ok: $expected"
