#!/usr/bin/env bash
# The built program runs arranger-script.lua as the board's shell script: the accompaniment
# of Fixture Pop (bass on channel 9, drums on channel 10) reaches the MIDI out FIFO, the script
# returns and the program ends with status 0. The board's MIDI configuration opens device 0
# for the engine's ports, as on an instrument whose ports are set up.
#   arranger-script.sh SOURCE_DIR BUILD_DIR [EMULATOR...]
set -euo pipefail
SOURCE="$1"
BUILD="$2"
shift 2
EMULATOR=("$@")
BOARD="$(mktemp -d /tmp/m52600-arrscriptXXXXXX)"
WORK="$(mktemp -d /tmp/m52600-cwdXXXXXX)"
READER=""
cleanup() {
  [ -n "$READER" ] && kill "$READER" 2>/dev/null || true
  rm -rf "$BOARD" "$WORK"
}
trap cleanup EXIT
M52600_EMULATOR="${EMULATOR[*]}" "$SOURCE/tools/make-board" "$BOARD" "$BUILD" >/dev/null
BOARD="$(cd "$BOARD" && pwd)"
sed "s|@ROOT@|$BOARD|" "$SOURCE/tests/apiCommands/arranger-script.lua" >"$BOARD/home/root/tmp/src/script/shell.lua"
printf 'MIDI In Device ID=0\nMIDI Out Device ID=0\n' >"$BOARD/home/root/tmp/ziz-midi.conf"
OUT="$BOARD/out.txt"
# Read and write, so that the open does not wait and the pipe never ends while it reads.
cat <>"$BOARD/dev/snd/hostmidi/0-0/out" >"$BOARD/midi-out.bin" &
READER=$!
status=0
(cd "$WORK" && timeout 120 ${EMULATOR[@]+"${EMULATOR[@]}"} "$BUILD/m52600" --board-root "$BOARD") >"$OUT" 2>&1 || status=$?
sleep 0.2
kill "$READER" 2>/dev/null || true
wait "$READER" 2>/dev/null || true
READER=""
fail() { echo "FAIL: $1"; head -n 40 "$OUT"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -qx '\[Test\] the script returns' "$OUT" || fail "the script did not return"
# Note-ons with a velocity, by channel (status 98 bass, 99 drums).
hex="$(od -An -v -tx1 "$BOARD/midi-out.bin" | tr -s ' \n' '  ')"
bass="$(grep -oE '98 [0-7][0-9a-f] [0-7][0-9a-f]' <<<"$hex" | grep -vc ' 00$' || true)"
drums="$(grep -oE '99 [0-7][0-9a-f] [0-7][0-9a-f]' <<<"$hex" | grep -vc ' 00$' || true)"
[ "$bass" -gt 0 ] && [ "$drums" -gt 0 ] || fail "no accompaniment on MIDI out (bass $bass, drums $drums): ${hex:0:300}"
echo "ok: the style played $bass bass and $drums drum notes to MIDI out, exit status 0"
