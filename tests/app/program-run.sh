#!/usr/bin/env bash
# The built program on a fresh board folder from tools/make-board: it prints the banner and
# the version lines of the board's version files, calls the key-scanner flashing stand-in with the board's paths, writes its MIDI
# configuration into the preset folder, and exits 0 once the shell script (the host test
# driver) has been told "__quit".
#   program-run.sh SOURCE_DIR BUILD_DIR [EMULATOR...]
set -euo pipefail
SOURCE="$1"
BUILD="$2"
shift 2
EMULATOR=("$@")
BOARD="$(mktemp -d /tmp/m52600-boardXXXXXX)"
WORK="$(mktemp -d /tmp/m52600-cwdXXXXXX)"
trap 'rm -rf "$BOARD" "$WORK"' EXIT
M52600_EMULATOR="${EMULATOR[*]}" "$SOURCE/tools/make-board" "$BOARD" "$BUILD" >/dev/null
# Set list A-1 missing (the board is delivered with the preset copies): the start writes it.
rm "$BOARD/home/root/tmp/SetList/SetListData_01.json"
OUT="$BOARD/out.txt"
cd "$WORK"
status=0
# Both FIFOs read-write, so neither side's open blocks. Once the pump has written its MIDI
# configuration, "__quit": the driver answers BYE and returns, and the program ends.
exec 3<>"$BOARD/host/lua.in" 4<>"$BOARD/host/lua.out"
timeout 120 ${EMULATOR[@]+"${EMULATOR[@]}"} "$BUILD/m52600" --board-root "$BOARD" >"$OUT" 2>&1 &
program=$!
for _ in $(seq 600); do
  [ -f "$BOARD/home/root/tmp/ziz-midi.conf" ] && break
  sleep 0.1
done
echo "__quit" >&3
reply=""
IFS= read -r -t 60 reply <&4 || true
wait "$program" || status=$?
fail() {
  echo "FAIL: $*"
  echo "--- output (first 40 lines)"
  head -n 40 "$OUT"
  exit 1
}
[ "$status" -eq 0 ] || fail "exit status $status"
banner=$(grep -n '^TM-62 version 1.4 "pelto"$' "$OUT" | head -n 1 | cut -d: -f1)
[ -n "$banner" ] || fail "no banner"
block=$(sed -n "$((banner + 1)),$((banner + 5))p" "$OUT" | cut -d' ' -f1 | tr '\n' ' ')
[ "$block" = "Preset: Rootfs: Panel: Keyscanner: Kernel: " ] || fail "version lines: $block"
# The version files of the board folder (tools/make-board); no controller answered.
lines=$(sed -n "$((banner + 1)),$((banner + 5))p" "$OUT" | tr '\n' '|')
[ "$lines" = "Preset: fixture presets 1|Rootfs: host-rootfs 2026.12|Panel: -1.-1|Keyscanner: -1.-1|Kernel: 4.1.15-m52600-host|" ] ||
  fail "version lines: $lines"
[ "$reply" = "BYE" ] || fail "the driver answered '$reply' to __quit"
grep -q "^$BOARD/home/root/tmp/m52600_KeyScannerSystem.bin\$" "$BOARD/home/root/tmp/write-keyscanner-flash.log" ||
  fail "flashing stand-in not called with the board's image"
[ -f "$BOARD/home/root/tmp/ziz-midi.conf" ] || fail "no MIDI configuration in the preset folder"
[ ! -e "$WORK/ziz-midi.conf" ] || fail "MIDI configuration written outside the board"
# A normal start recalls bank A, slot 1, and writes its missing file from the default record.
grep -q '"49_Tempo": 120' "$BOARD/home/root/tmp/SetList/SetListData_01.json" 2>/dev/null ||
  fail "no set list A-1 written from the default record"
echo "ok: version block, BYE, exit status 0"
