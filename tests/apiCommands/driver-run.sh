#!/usr/bin/env bash
# The built program on a fresh board folder, driven through the host test driver: every line
# of driver-cases.txt (a request, a tab, the reply expected), then every constant of
# constants.txt with its value and integer type, then "__quit", which ends the program with
# status 0 after its version block.
#   driver-run.sh SOURCE_DIR BUILD_DIR [EMULATOR...]
set -euo pipefail
SOURCE="$1"
BUILD="$2"
shift 2
EMULATOR=("$@")
HERE="$SOURCE/tests/apiCommands"
BOARD="$(mktemp -d /tmp/m52600-driverXXXXXX)"
WORK="$(mktemp -d /tmp/m52600-cwdXXXXXX)"
PROGRAM=""
cleanup() {
  [ -n "$PROGRAM" ] && kill "$PROGRAM" 2>/dev/null || true
  rm -rf "$BOARD" "$WORK"
}
trap cleanup EXIT
M52600_EMULATOR="${EMULATOR[*]}" "$SOURCE/tools/make-board" "$BOARD" "$BUILD" >/dev/null
OUT="$BOARD/out.txt"
(cd "$WORK" && exec timeout 300 ${EMULATOR[@]+"${EMULATOR[@]}"} "$BUILD/m52600" --board-root "$BOARD") >"$OUT" 2>&1 &
PROGRAM=$!
exec 3<>"$BOARD/host/lua.in" 4<>"$BOARD/host/lua.out"
failures=0
ask() {
  local request="$1" expected="$2" got=""
  printf '%s\n' "$request" >&3
  if ! IFS= read -r -t 60 got <&4; then
    echo "FAIL: no reply to: $request"
    head -n 40 "$OUT"
    exit 1
  fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $request"
    echo "  expected: $expected"
    echo "  got:      $got"
    failures=$((failures + 1))
  fi
}
cases=0
while IFS= read -r line; do
  [ -z "$line" ] && continue
  ask "${line%%$'\t'*}" "${line#*$'\t'}"
  cases=$((cases + 1))
done <"$HERE/driver-cases.txt"
constants=0
while read -r name value; do
  ask "return pkbdShell.$name, math.type(pkbdShell.$name)" "OK"$'\t'"$value"$'\t''"integer"'
  constants=$((constants + 1))
done <"$HERE/constants.txt"
[ "$constants" -eq 199 ] || { echo "FAIL: $constants constants listed"; exit 1; }
ask "__quit" "BYE"
status=0
wait "$PROGRAM" || status=$?
PROGRAM=""
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; head -n 40 "$OUT"; exit 1; }
grep -q '^Kernel: ' "$OUT" || { echo "FAIL: no version block"; head -n 40 "$OUT"; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "ok: $cases requests and $constants constants answered, exit status 0"
