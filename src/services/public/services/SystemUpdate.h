#pragma once
// The system update from the USB stick: "UPDATE.BIN" (an update package: a password-protected
// zip container with an update script) or "SYSTEM.BIN" (a new program file), checked by the
// MD5 digests they carry and installed after the player confirms. When both are on the stick,
// "UPDATE.BIN" is taken. UI thread (the System Update page).
//
// Neither the digests nor the container's password authenticate an update: anyone can make a
// file that passes the check. The digests find damage. An install digests the very bytes it
// copies and uses them only when they match the check (and when the file is still the one
// checked), so a pulled stick or a swapped file never leaves a half-written program or package
// behind. The new program file is written beside "./TM-62_new", digested, given mode 0755,
// flushed and renamed. The container is opened in-process: its password never appears on a
// command line or in a log. Its entries are extracted only into the updater folder (no
// absolute path, no "..", no link or device, within a size cap; permission bits without
// setuid, setgid or sticky).
//
// Paths: the stick's mount point must lie inside "/home/root/usb"; "UPDATE.BIN", "SYSTEM.BIN"
// and the container (prefix and suffix) are resolved by the path rule (links and ".." too) and
// must lie on the stick. The updater folder is removed, made and filled beneath
// "/home/root/usb" without following a link, entry by entry, never by a shell command.
//
// The container password is the instrument's own (kept in this program, never printed); a
// setting may replace it: the first line of "/home/root/.m52600/update-password", which must
// then be a regular file of the process's own user that nobody else may read or write (a file
// that is not, or is empty, makes every package fail).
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

// The steps of installUpdateBin after a check passed (the fuzz harness runs all but the script):
// the container out of "UPDATE.BIN" (0, -2, -22); the updater folder made anew and the
// container's entries unpacked into it (0, -22); the update script run (0, -22); the container
// and the updater folder removed (no sync).
int extractUpdateContainer();
int unpackUpdateContainer();
int runUpdateScript();
void removeUpdateFiles();

// The check's findings back to their start (tests).
void resetSystemUpdate();

}  // namespace systemUpdate
}  // namespace api
