#!/usr/bin/env bash
# What scripts/run starts, on a fresh board folder of its own: the hostboard command with the
# instrument beside it.
# - The demonstration: it ends by itself with status 0 and prints the display and where the
#   sound is; the main output's WAV file holds at least 15 s (under an emulator, whatever it
#   kept up with) with the music on both channels: each above -40 dBFS, within 10 dB of the other.
# - The console from a here-document: the chord and START/STOP play the style, "lcd" prints
#   the display with the style's name and the tempo.
# - SIGINT on the host board ends the instrument (by its process id) and both processes are
#   gone, the instrument's status reported.
#   demonstration-run.sh SOURCE_DIR BUILD_DIR [EMULATOR...]
set -euo pipefail
SOURCE="$1"
BUILD="$2"
shift 2
EMULATOR=("$@")
BOARD="$(mktemp -d /tmp/m52600-demoXXXXXX)"
OUT="$BOARD/run.txt"
HOSTBOARD=""
cleanup() {
  [ -n "$HOSTBOARD" ] && kill "$HOSTBOARD" 2>/dev/null || true
  rm -rf "$BOARD"
}
trap cleanup EXIT
M52600_EMULATOR="${EMULATOR[*]}" "$SOURCE/tools/make-board" "$BOARD" "$BUILD" >/dev/null
fail() {
  echo "FAIL: $*"
  echo "--- host board"
  tail -n 30 "$OUT"
  echo "--- instrument (last 20 lines)"
  tail -n 20 "$BOARD/out.txt"
  exit 1
}
HOSTBOARD_RUN=(${EMULATOR[@]+"${EMULATOR[@]}"} "$BUILD/tools/hostboard/hostboard" --board-root "$BOARD" --instrument "$BUILD"
  ${EMULATOR[@]+--emulator "${EMULATOR[*]}"})
wav="$BOARD/var/audio/pcm-0-0.wav"

status=0
timeout 240 "${HOSTBOARD_RUN[@]}" --script "$SOURCE/tools/hostboard/demonstration.txt" >"$OUT" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the demonstration ended with status $status"
grep -q '^\[run\] the instrument (pid [0-9]*) ended with status 0$' "$OUT" || fail "no status line"
display="$(sed -n '/^\[run\] the display:$/,/^\[run\] the sound:/p' "$OUT" | sed '1d;$d')"
[ -n "$(printf '%s' "$display" | tr -d ' \n')" ] || fail "no display printed"
grep -q "^\[run\] the sound: $BOARD/var/audio/pcm-0-0.wav" "$OUT" || fail "not told where the sound is"
read -r channels rate width frames left right <<<"$(python3 "$SOURCE/tests/audio/wave-file.py" read "$wav")"
least=$((15 * 44100))
[ ${#EMULATOR[@]} -eq 0 ] || least=44100
[ "$channels $rate $width" = "2 44100 4" ] || fail "the WAV file is $channels channels, $rate Hz, $width bytes"
[ "$frames" -ge "$least" ] || fail "the WAV file holds $frames frames"
awk -v l="$left" -v r="$right" 'BEGIN { d = l - r; if (d < 0) d = -d; exit !(l > -40 && r > -40 && d <= 10) }' ||
  fail "the channels' levels: left $left dBFS, right $right dBFS"
demo="$frames frames, left $left dBFS, right $right dBFS"

# The console from a here-document.
status=0
printf 'chord C\nswitch START/STOP\nwait 3\nlcd\nquit\n' |
  timeout 240 "${HOSTBOARD_RUN[@]}" --console >"$OUT" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the console ended with status $status"
lcd="$(sed -n '/^> lcd$/,/^> quit$/p' "$OUT")"
grep -q '^Upper line: *Style ' <<<"$lcd" || fail "lcd printed no style name"
grep -q '^Tempo: 120 ' <<<"$lcd" || fail "lcd printed no tempo"
grep -q '^\[run\] the instrument (pid [0-9]*) ended with status 0$' "$OUT" || fail "no status line after the console"

# SIGINT while the console waits for its next line.
mkfifo "$BOARD/console.in"
exec 6<>"$BOARD/console.in"
"${HOSTBOARD_RUN[@]}" --console <&6 >"$OUT" 2>&1 &
HOSTBOARD=$!
for _ in $(seq 1200); do grep -q '^\[run\] the instrument is up' "$OUT" && break; sleep 0.1; done
instrument="$(sed -n 's/^\[run\] the instrument starts (pid \([0-9]*\),.*/\1/p' "$OUT")"
[ -n "$instrument" ] && kill -0 "$instrument" || fail "the instrument did not start"
kill -INT "$HOSTBOARD"
status=0
wait "$HOSTBOARD" || status=$?
HOSTBOARD=""
exec 6>&-
[ "$status" -eq 130 ] || fail "the host board ended with status $status after SIGINT"
grep -q "^\[run\] Interrupt: ending the instrument (pid $instrument)" "$OUT" || fail "no line on the interrupt"
grep -q "^\[run\] the instrument (pid $instrument) ended with " "$OUT" || fail "no status after the interrupt"
for _ in $(seq 50); do kill -0 "$instrument" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$instrument" 2>/dev/null || fail "the instrument lives on after SIGINT"
echo "ok: the demonstration ($demo), the console's lcd, SIGINT ending both"
