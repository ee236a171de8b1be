#!/usr/bin/env bash
# The built program with shell scripts of the tests' own on fresh board folders: a missing
# script, errors without a text, an uncaught wrapper error, and a script that returns at once.
# Each prints what the script host prints and ends the program with status 0.
#   board-scripts.sh SOURCE_DIR BUILD_DIR [EMULATOR...]
set -euo pipefail
SOURCE="$1"
BUILD="$2"
shift 2
EMULATOR=("$@")
BOARD="$(mktemp -d /tmp/m52600-scriptsXXXXXX)"
WORK="$(mktemp -d /tmp/m52600-cwdXXXXXX)"
trap 'rm -rf "$BOARD" "$WORK"' EXIT
M52600_EMULATOR="${EMULATOR[*]}" "$SOURCE/tools/make-board" "$BOARD" "$BUILD" >/dev/null
BOARD="$(cd "$BOARD" && pwd)"
SCRIPT="$BOARD/home/root/tmp/src/script/shell.lua"
OUT="$BOARD/out.txt"
failures=0

# run_case NAME SCRIPT_TEXT|--missing EXPECTED_END: a line of the output must end with it (Lua
# shortens long chunk names in positions to their end, "...").
run_case() {
  local name="$1" body="$2" expected="$3" status=0
  if [ "$body" = "--missing" ]; then rm -f "$SCRIPT"; else printf '%s' "$body" >"$SCRIPT"; fi
  (cd "$WORK" && timeout 120 ${EMULATOR[@]+"${EMULATOR[@]}"} "$BUILD/m52600" --board-root "$BOARD") >"$OUT" 2>&1 || status=$?
  local problem=""
  [ "$status" -eq 0 ] || problem="exit status $status"
  if [ -n "$expected" ] && ! awk -v e="$expected" 'length($0) >= length(e) && substr($0, length($0) - length(e) + 1) == e { f = 1 } END { exit !f }' "$OUT"; then
    problem="no line ending with: $expected"
  fi
  grep -q '^Kernel: ' "$OUT" || problem="no version block"
  if [ -n "$problem" ]; then
    echo "FAIL: $name: $problem"
    head -n 30 "$OUT"
    failures=$((failures + 1))
  fi
}

run_case "missing script" --missing "cannot open $SCRIPT: No such file or directory"
grep -qx "cannot open $SCRIPT: No such file or directory" "$OUT" || { echo "FAIL: missing script: not one whole line"; failures=$((failures + 1)); }
run_case "error with a table" "error({})" "(error object is a table value)"
run_case "error with nil" "error(nil)" "(error object is a nil value)"
run_case "uncaught count error" "pkbdShell.tempoChange()" \
  "shell.lua:1: Error in api::chordVariation::tempoChange expected 1..1 args, got 0"
run_case "returns at once" "return" ""
run_case "does not compile" "return (" "shell.lua:1: unexpected symbol near <eof>"
[ "$failures" -eq 0 ] || exit 1
echo "ok: six board scripts, each ended with status 0"
