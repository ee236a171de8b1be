#!/usr/bin/env bash
# The built program on a fresh board folder from tools/make-board: it lists the two host MIDI
# devices, reads what is written into their "in" FIFOs (nobody opens "out") and hands it to
# the hub, which hands them to the song recorder, which prints "[Seq] in: ..." lines (its
# trace, M52600_TRACE_RECORDER=1); it then ends as usual on "__quit".
#   hostmidi-run.sh SOURCE_DIR BUILD_DIR [EMULATOR...]
set -euo pipefail
SOURCE="$1"
BUILD="$2"
shift 2
EMULATOR=("$@")
BOARD="$(mktemp -d /tmp/m52600-boardXXXXXX)"
WORK="$(mktemp -d /tmp/m52600-cwdXXXXXX)"
trap 'rm -rf "$BOARD" "$WORK"' EXIT
M52600_EMULATOR="${EMULATOR[*]}" "$SOURCE/tools/make-board" "$BOARD" "$BUILD" >/dev/null
OUT="$BOARD/out.txt"
MIDI="$BOARD/dev/snd/hostmidi"
cd "$WORK"
exec 3<>"$BOARD/host/lua.in" 4<>"$BOARD/host/lua.out"
M52600_TRACE_RECORDER=1 timeout 120 ${EMULATOR[@]+"${EMULATOR[@]}"} "$BUILD/m52600" --board-root "$BOARD" >"$OUT" 2>&1 &
program=$!
fail() {
  echo "FAIL: $*"
  echo "--- output (first 40 lines)"
  head -n 40 "$OUT"
  exit 1
}
# Once the version block is out, the input thread has long opened the devices.
for _ in $(seq 600); do
  grep -q '^Kernel: ' "$OUT" && break
  sleep 0.1
done
grep -q '^Kernel: ' "$OUT" || fail "no version block"
# Running status on the first device, a program change on the second.
printf '\x90\x3c\x64\x3c\x00' >"$MIDI/0-0/in"
printf '\xc1\x05' >"$MIDI/1-0/in"
# The start-up's set-list recall sends its own messages too: wait for the three from MIDI in.
midi_in_arrived() {
  grep -qx '\[Seq\] in: 90 3C 64' "$OUT" && grep -qx '\[Seq\] in: 90 3C 00' "$OUT" && grep -qx '\[Seq\] in: C1 05 00' "$OUT"
}
for _ in $(seq 300); do
  midi_in_arrived && break
  sleep 0.1
done
echo "__quit" >&3
reply=""
IFS= read -r -t 60 reply <&4 || true
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$reply" = "BYE" ] || fail "the driver answered '$reply' to __quit"
grep -qx 'IO  hw:0,0    f_midi' "$OUT" || fail "no listing line of f_midi"
grep -qx 'IO  hw:1,0    Host MIDI' "$OUT" || fail "no listing line of Host MIDI"
received="$(grep '^\[Seq\] in: [89]' "$OUT" | sort | tr '\n' '|' || true)"
[ "$received" = "[Seq] in: 90 3C 00|[Seq] in: 90 3C 64|" ] || fail "MIDI in: $received"
midi_in_arrived || fail "MIDI in: the program change of the second device is missing"
echo "ok: both devices listed, MIDI in reached the hub, exit status 0"
