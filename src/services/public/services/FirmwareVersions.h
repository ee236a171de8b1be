#pragma once
// The firmware of the panel and the key scanner: the versions the controllers report, the
// versions in the image files that the board's flashing scripts write into them, the test
// whether an image is newer, and the two link checks that ask a controller for its version.
//
// An image file holds a 16-byte header at offset 256: "VEMA", 8 bytes, major, minor, 2 bytes.
// Only a header read whole with the magic is an image: a short file, a missing one or one
// without the magic leaves the image version as it was (-1 until an image was read), and no
// flashing script is run for it.
#include <cstdint>

// The panel's reported version lives with the panel link (getPanelVersionMajor and the rest).
int getKeyScannerVersionMajor();  // -1 until the key scanner answered
int getKeyScannerVersionMinor();
void setKeyScannerVersion(int major, int minor);
void resetKeyScannerVersion();
void keyScannerRequestVersion();  // D2 00

// Read the image header; true when it was read whole with the magic (the version is stored and
// "correct panel version: 1.05" printed).
bool readPanelFirmwareVersion();
bool readKeyScannerFirmwareVersion();
int panelImageVersionMajor();
int panelImageVersionMinor();
int keyScannerImageVersionMajor();
int keyScannerImageVersionMinor();
// The image is newer than the reported version; false while no image was read. A controller
// that never answered (-1) counts as older.
bool isPanelFirmwareNewer();
bool isKeyScannerFirmwareNewer();
// Both image versions back to -1 (tests).
void resetFirmwareImageVersions();

// The link checks: forget the reported version, ask for it, poll every 1 ms up to 1000 times.
// 0 without an answer; else the image is read and the check passes (1) unless it is newer.
int checkKeyScannerFirmware();
int checkPanelFirmware();
