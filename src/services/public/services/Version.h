#pragma once
// What software the instrument runs: the version texts gathered once at start-up into a table
// by type, the start-up banner, the kernel's version line and the board's unique id from the
// processor's one-time-programmable fuses.
#include <cstdint>
#include <string>

enum VersionType : int {
  MainSystem = 0,
  Preset = 1,
  Rootfs = 2,
  Panel = 3,
  Keyscanner = 4,
  Kernel = 5,
  Bootloader = 6,
  NumVersionType = 7,
};

// Fills the table (main thread, once, before the UI and script threads start): "1.4", the
// first lines of "./PRESET_VERSION", "/VERSION" and "./KERNEL_VERSION", the reported panel and
// key-scanner versions ("-1.-1" before an answer) and the first 10 characters of the first
// line of "/ubootVersion". A file that cannot be opened gives "file read error @ readFirstLine".
void readVersionFiles();
// The table empty again, as before readVersionFiles (tests).
void resetVersionTexts();
// The first line of a text file without its line feed, nothing trimmed; the error text above
// when it cannot be opened.
std::string readFirstLine(const std::string& path);

namespace api {
namespace version {

// The text of a type; empty before readVersionFiles and for a type outside 0..6.
const char* getVersionString(int type);

namespace mainSystem {
int majorVersion();  // 1
int minorVersion();  // 4
// Prints the banner: TM-62 version 1.4 "pelto"
void showFullVersionName();
// The first 40 characters of "/proc/version", read afresh; "error" when it cannot be opened.
std::string kernelVersion();
}  // namespace mainSystem

}  // namespace version

namespace uniqueId {
// The low word from "/sys/fsl_otp/HW_OCOTP_CFG0", the high word from ".../HW_OCOTP_CFG1", each
// the hexadecimal text of up to 16 bytes (0x allowed) read afresh; 0 for a file that cannot be
// read. A number past 32 bits reads as 0xFFFFFFFF on every build.
uint64_t getId();
// The fuse-file text as a 32-bit word: leading blanks skipped, an optional 0x, hexadecimal
// digits up to the first other character, saturated at 0xFFFFFFFF.
uint32_t parseFuseWord(const char* text);
}  // namespace uniqueId

}  // namespace api
