#pragma once
// The system update from the USB stick: "UPDATE.BIN" (an update package: a password-protected
// zip container with an update script) or "SYSTEM.BIN" (a new program file), checked by the
// MD5 digests they carry and installed after the player confirms. When both are on the stick,
// "UPDATE.BIN" is taken. UI thread (the System Update page).
//
// The digests find damage, not forgery. An install digests the very bytes it copies and uses
// them only when they match the check (and when the file is still the one checked), so a
// pulled stick or a swapped file never leaves a half-written program or package behind. The
// new program file is written beside "./TM-62_new", digested, given mode 0755, flushed and
// renamed. The container is opened in-process: its password never appears on a command line
// or in a log. Its entries are extracted only into the updater folder (no absolute path, no
// "..", no link or device, within a size cap; permission bits without setuid, setgid or sticky).
//
// The container password is a setting of the board: the first line of
// "/home/root/.m52600/update-password", a regular file of the process's own user that nobody
// else may read or write. Without it no package installs.
#include <cstdint>
#include <string>

namespace api {
namespace systemUpdate {

// Model code of the instrument's system images.
constexpr int kModelCode = 52600;
constexpr const char* kPasswordFile = "/home/root/.m52600/update-password";
constexpr const char* kUpdaterFolder = "/home/root/usb/.tm62_updater/";
constexpr const char* kNewProgramFile = "./TM-62_new";
// The largest entry a container may hold, and the largest total.
constexpr uint64_t kMaxEntryBytes = uint64_t(256) << 20;
constexpr uint64_t kMaxContainerBytes = uint64_t(1) << 30;

// The media pre-check, then "UPDATE.BIN" or "SYSTEM.BIN" of the stick's root: 0 ready to
// install; -2 no stick or no file, -5 unmounted, -11 busy, -22 invalid.
int checkSystemUpdate();
// Installs what the last check accepted, with the auto power-off count stopped: 0, or -2, -5, -22.
int runSystemUpdate();
// Which file the last check took: true "UPDATE.BIN".
bool updateFromUpdateBin();
int getNewVersionMajor();  // -22 unless a system image passed its check
int getNewVersionMinor();
std::string getNewVersionText();  // "1.4" for package version 104

int checkSystemBin(const char* path);
int checkUpdateBin(const char* path);
int installSystemBin();
int installUpdateBin();
bool isModelCode(int code);

// The check's findings back to their start (tests).
void resetSystemUpdate();

}  // namespace systemUpdate
}  // namespace api
