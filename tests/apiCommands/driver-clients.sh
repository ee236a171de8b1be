#!/usr/bin/env bash
# The host test driver outlives its clients: each one-shot client opens the FIFOs, sends one
# request, reads its reply and closes both; the driver says that the input was closed, opens
# it again and answers the next client, while the instrument runs on. A client that leaves
# before its reply leaves the instrument running too (no SIGPIPE). Only "__quit" ends it,
# with status 0.
#   driver-clients.sh SOURCE_DIR BUILD_DIR [EMULATOR...]
set -euo pipefail
SOURCE="$1"
BUILD="$2"
shift 2
EMULATOR=("$@")
BOARD="$(mktemp -d /tmp/m52600-clientsXXXXXX)"
PROGRAM=""
cleanup() {
  [ -n "$PROGRAM" ] && kill "$PROGRAM" 2>/dev/null || true
  rm -rf "$BOARD"
}
trap cleanup EXIT
M52600_EMULATOR="${EMULATOR[*]}" "$SOURCE/tools/make-board" "$BOARD" "$BUILD" >/dev/null
OUT="$BOARD/out.txt"
(cd "$BOARD" && exec timeout 300 ${EMULATOR[@]+"${EMULATOR[@]}"} "$BUILD/m52600" --board-root "$BOARD") >"$OUT" 2>&1 &
PROGRAM=$!
fail() {
  echo "FAIL: $*"
  echo "--- output (last 30 lines)"
  tail -n 30 "$OUT"
  exit 1
}
# client REQUEST: one request and its reply, then both FIFOs closed. The reply end is opened
# first (the driver holds its other end from its start), so the reply cannot be missed.
client() {
  local reply=""
  exec 5<"$BOARD/host/lua.out"
  printf '%s\n' "$1" >"$BOARD/host/lua.in"
  IFS= read -r -t 120 reply <&5 || reply="(no reply)"
  exec 5<&-
  printf '%s' "$reply"
}
alive() { kill -0 "$PROGRAM" 2>/dev/null; }
closed_lines() { grep -c '^\[Driver\] host/lua.in closed' "$OUT" || true; }

first="$(client 'return 6 * 7')"
[ "$first" = "OK"$'\t'"42" ] || fail "first client: $first"
for _ in $(seq 100); do [ "$(closed_lines)" -ge 1 ] && break; sleep 0.1; done
[ "$(closed_lines)" -ge 1 ] || fail "no line says the input was closed"
alive || fail "the instrument ended with its first client"
second="$(client 'return pkbdShell.NoteC4')"
[ "$second" = "OK"$'\t'"60" ] || fail "second client: $second"
alive || fail "the instrument ended with its second client"
# A client that leaves at once: its reply waits in the FIFO, and the instrument runs on.
printf 'return "left"\n' >"$BOARD/host/lua.in"
sleep 1
alive || fail "a client that left before its reply ended the instrument"
exec 5<"$BOARD/host/lua.out"
printf '__quit\n' >"$BOARD/host/lua.in"
replies=""
while IFS= read -r -t 120 line <&5; do
  replies="$replies$line|"
  [ "$line" = "BYE" ] && break
done
exec 5<&-
[ "$replies" = 'OK	"left"|BYE|' ] || fail "replies to the last two: $replies"
status=0
wait "$PROGRAM" || status=$?
PROGRAM=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "ok: three clients answered, the instrument ran on between them and ended with status 0 on __quit"
