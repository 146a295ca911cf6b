#!/usr/bin/env bash
# scripts/wine-run against a stand-in for wine that fails to start the program a given number
# of times (silently, or with the loader's words) before it runs it: the program is started
# again only when it did not run, and a program that ran is never run twice.
set -u
wine_run="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/wine" <<'STUB'
#!/usr/bin/env bash
count=$(cat "$STUB_DIR/count" 2>/dev/null || echo 0)
echo $((count + 1)) >"$STUB_DIR/count"
if [ "$count" -lt "$FAILED_STARTS" ]; then
  [ "$LOADER_WORDS" = 1 ] && echo "wine: could not load kernel32.dll, status c0000135" >&2
  exit 5
fi
[ "$PROGRAM_SPEAKS" = 1 ] && echo "[==========] Running 1 test"
exit "$PROGRAM_RC"
STUB
chmod +x "$work/wine"
failures=0
# failed starts, loader words, speaks (env), program prints, program rc -> rc, runs
check() {
  rm -f "$work/count"
  local speaks_env=()
  [ "$3" = 1 ] && speaks_env=(CALVENTO_WINE_RUN_SPEAKS=1)
  env PATH="$work:$PATH" STUB_DIR="$work" FAILED_STARTS="$1" LOADER_WORDS="$2" \
    PROGRAM_SPEAKS="$4" PROGRAM_RC="$5" "${speaks_env[@]}" "$wine_run" test.exe >/dev/null 2>&1
  local rc=$? runs
  runs=$(cat "$work/count")
  if [ "$rc" != "$6" ] || [ "$runs" != "$7" ]; then
    echo "FAIL: case $*: exit $rc after $runs starts"
    failures=$((failures + 1))
  fi
}
check 0 0 1 1 0 0 1 # runs at once
check 1 0 1 1 0 0 2 # silent failed start of a program that speaks: started again
check 1 1 0 0 0 0 2 # the loader's words: started again
check 1 0 0 0 0 5 1 # silent, and not known to speak: never run twice
check 0 0 1 1 3 3 1 # ran and failed: its own exit code, once
check 5 0 1 1 0 5 3 # three silent failed starts at most
[ "$failures" -eq 0 ] && echo "wine-run: every case passed"
exit "$failures"
