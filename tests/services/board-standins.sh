#!/usr/bin/env bash
# The board tools' stand-ins that tools/make-board writes: each case is a command line (run in
# the board folder, @ standing for the board root), the exit status and the output expected;
# every call is logged beside the tool, refused ones marked.
#   board-standins.sh SOURCE_DIR BUILD_DIR [EMULATOR...]
set -uo pipefail
SOURCE="$1"
BUILD="$2"
shift 2
BOARD="$(mktemp -d /tmp/m52600-standinsXXXXXX)"
trap 'rm -rf "$BOARD"' EXIT
M52600_EMULATOR="$*" "$SOURCE/tools/make-board" "$BOARD" "$BUILD" >/dev/null || { echo "FAIL: make-board"; exit 1; }
ROOT="$(cd "$BOARD" && pwd -P)"
PATH="$ROOT/host/bin:$PATH"
mkdir -p "$ROOT/home/root/usb"
: >"$ROOT/dev-sda1"
failures=0
while IFS='|' read -r line status expected; do
  [ -z "$line" ] && continue
  line="${line//@/$ROOT}"
  expected="${expected//@/$ROOT}"
  got="$(cd "$ROOT" && eval "$line" 2>/dev/null)"
  rc=$?
  if [ "$rc" != "$status" ] || [ "$got" != "$expected" ]; then
    echo "FAIL: $line: status $rc (want $status), output '$got' (want '$expected')"
    failures=$((failures + 1))
  fi
done <<'CASES'
i2cget -y -f 1 0x12 0x00 i 4|0|4: 0x03 0x00 0x14 0x46
i2cget -y -f 1 0x12 0x02 i 2|0|2: 0x14 0x46
i2cget -y -f 1 0x08 0x00|0|0x10
i2cget -y -f 1 0x2a 0x06|0|0x00
i2cset -f -y 1 0x2a 0x06 0x03 && i2cget -y -f 1 0x2a 0x06|0|0x03
i2cset -f -y 1 0x2a 0x6 0x3 b && i2cget -y 1 0x2a 0x06 b|0|0x03
i2cget -y -f 1 0x50 0x00|1|
i2cget -y -f 2 0x2a 0x00|1|
i2cget -y -f 1 0x12 0x00 i 33|1|
i2cget -y -f 1 0x12 0x00 w|1|
i2cset -f -y 1 0x2a 0x06 0x100|1|
i2cset -f -y 1 0x2a 0x06|1|
i2cset -f -y 1 0x2a 0x06 '0x00;touch @/pwned'|1|
i2cset -q 1 0x2a 0x06 0x00|1|
i2cset -f -y 1 0x2a 0x21 0x01 0x02 0x3 i && i2cget -y -f 1 0x2a 0x21 i 3|0|3: 0x01 0x02 0x03
i2cset -f -y 1 0x2a 0xfe 0x01 0x02 0x03 i|1|
i2cset -f -y 1 0x2a 0x21 0x01 '0x02;reboot' i|1|
i2cset -f -y 1 0x2a 0x21 i|1|
i2cset -f -y 1 0x2a 0x21 0x01 0x02|1|
head -1 home/root/tmp/01_BassBoost.eqdata|0|Bass Boost
mount -t vfat -o utf8,sync @/dev-sda1 @/home/root/usb|0|
mount -t vfat -o utf8,sync /dev/sda1 @/home/root/usb|1|
mount -t vfat -o utf8,sync @/dev-sda1 @/../etc|1|
mount @/dev-sda1 @/home/root/usb|1|
umount @/home/root/usb|0|
umount /home/root/usb|1|
umount @/home/root/../../../etc|1|
umount|1|
mkfs.vfat -v -c -F 32 @/dev-sda1|0|
mkfs.vfat -F 32 @/dev-sda1|1|
mkfs.vfat -v -c -F 32 /dev/sda1|1|
sync|0|
sync now|1|
home/root/tmp/write-panel-flash @/home/root/tmp/m52600_Panel.bin|0|
home/root/tmp/write-panel-flash /home/root/tmp/m52600_Panel.bin|1|
home/root/tmp/write-keyscanner-flash @/home/root/tmp/m52600_KeyScannerSystem.bin|0|
home/root/tmp/write-keyscanner-flash a b|1|
echo $(cat @/var/firmware/panel @/var/firmware/keyscanner)|0|1 5 1 5
head -c 269 @/home/root/tmp/m52600_Panel.bin >@/cut.bin && home/root/tmp/write-panel-flash @/cut.bin|1|
printf 'x%.0s' $(seq 300) >@/nomagic.bin && home/root/tmp/write-panel-flash @/nomagic.bin|1|
home/root/tmp/write-panel-flash @/missing.bin|1|
usb-plug|0|
cat home/root/tmp/usbdev|0|/dev/sda1
cat home/root/tmp/mountpoint|0|/home/root/usb
grep -q '^mp3:[^:]*:/home/root/usb/TM-62/[^:]*\.mp3$' home/root/tmp/supportedFiles.csv && echo listed|0|listed
usr/sbin/MakeFileList.sh /../../etc|1|
usr/sbin/MakeFileList.sh a b|1|
usb-plug a b|1|
usb-unplug && ls home/root/tmp/mountpoint home/root/tmp/usbdev home/root/tmp/supportedFiles.csv|2|
usb-plug '/dev/sdz1; rm -rf x' && cat home/root/tmp/usbdev|0|/dev/sdz1; rm -rf x
test -e @/pwned|1|
CASES
for tool in i2cget i2cset mount umount mkfs.vfat sync; do
  [ -s "$ROOT/host/bin/$tool.log" ] || { echo "FAIL: $tool logged nothing"; failures=$((failures + 1)); }
done
grep -qx "refused: .*" "$ROOT/host/bin/umount.log" || { echo "FAIL: refused calls not marked"; failures=$((failures + 1)); }
grep -qx "$ROOT/home/root/tmp/m52600_Panel.bin" "$ROOT/home/root/tmp/write-panel-flash.log" ||
  { echo "FAIL: the panel flashing call not logged"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "ok: board stand-ins"
[ "$failures" -eq 0 ]
