#!/usr/bin/env bash
# The built program on a fresh board folder from tools/make-board: it prints the version
# block and the demo's MIDI out, calls the key-scanner flashing stand-in with the board's
# paths, writes its MIDI configuration into the preset folder, and exits 0 by itself.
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
OUT="$BOARD/out.txt"
cd "$WORK"
status=0
timeout 120 ${EMULATOR[@]+"${EMULATOR[@]}"} "$BUILD/m52600" --board-root "$BOARD" >"$OUT" 2>&1 || status=$?
fail() {
  echo "FAIL: $*"
  echo "--- output (first 40 lines)"
  head -n 40 "$OUT"
  exit 1
}
[ "$status" -eq 0 ] || fail "exit status $status"
banner=$(grep -n '^TM-62 Main System' "$OUT" | head -n 1 | cut -d: -f1)
[ -n "$banner" ] || fail "no banner"
block=$(sed -n "$((banner + 1)),$((banner + 5))p" "$OUT" | cut -d' ' -f1 | tr '\n' ' ')
[ "$block" = "Preset: Rootfs: Panel: Keyscanner: Kernel: " ] || fail "version lines: $block"
notes=$(grep -c '^\[MIDI\] .* arranger: 9' "$OUT" || true)
[ "$notes" -ge 50 ] || fail "only $notes note-ons from the engine"
# The chords change on bar lines: the bass plays C, then F, then G (channel 9, keys 36, 29, 31).
bass=$(grep -o 'arranger: 98 [0-9A-F][0-9A-F]' "$OUT" | awk '{print $3}' | uniq | tr '\n' ' ')
case "$bass" in
  "24 2B 23 "*"1D "*"1F "*) ;;
  *) fail "bass roots: $bass" ;;
esac
grep -q "^$BOARD/home/root/tmp/m52600_KeyScannerSystem.bin\$" "$BOARD/home/root/tmp/write-keyscanner-flash.log" ||
  fail "flashing stand-in not called with the board's image"
[ -f "$BOARD/home/root/tmp/ziz-midi.conf" ] || fail "no MIDI configuration in the preset folder"
[ ! -e "$WORK/ziz-midi.conf" ] || fail "MIDI configuration written outside the board"
echo "ok: $notes note-ons, bass roots $bass"
