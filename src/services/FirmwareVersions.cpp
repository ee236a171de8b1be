/*
 * Compares the versions reported by the panel and the key scanner with those in the firmware
 * images on disk. A check forgets the old answer, sends a request, waits for the version to
 * arrive, then reads the image header and compares. The answer has to be stored by another thread,
 * through setKeyScannerVersion for the key scanner, because the checking thread only sleeps and
 * polls. Versions are kept in atomics, with -1 for unknown.
 */
#include "services/FirmwareVersions.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/BoardRoot.h"
#include "services/KeyScannerLink.h"
#include "services/PanelCommands.h"
#include "services/PanelLink.h"

namespace {
constexpr off_t kHeaderOffset = 256;
constexpr size_t kHeaderSize = 16;
constexpr int kVersionPolls = 1000;  // 1 ms each

struct SVersion {
  std::atomic<int32_t> m_nMajor{-1};
  std::atomic<int32_t> m_nMinor{-1};
  int major() const { return m_nMajor.load(std::memory_order_relaxed); }
  int minor() const { return m_nMinor.load(std::memory_order_relaxed); }
  void set(int nMajor, int nMinor) {
    m_nMajor.store(nMajor, std::memory_order_relaxed);
    m_nMinor.store(nMinor, std::memory_order_relaxed);
  }
};
SVersion g_tKeyScanner, g_tPanelImage, g_tKeyScannerImage;

// The header at offset 256, read whole: a short read or a missing magic is no image.
bool ReadImage(const char* pszPath, const char* pszWhat, SVersion& rtImage) {
  const int nFd = open(pszPath, O_RDONLY | O_CLOEXEC);
  if (nFd < 0) return false;
  uint8_t abyHeader[kHeaderSize];
  size_t uRead = 0;
  // A short read continues at the matching offset: after 10 bytes the next pread asks for 6 at
  // 266.
  while (uRead < kHeaderSize) {
    const ssize_t n = pread(nFd, abyHeader + uRead, kHeaderSize - uRead, kHeaderOffset + off_t(uRead));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    uRead += size_t(n);
  }
  close(nFd);
  // On any failure rtImage keeps the version it had before.
  if (uRead < kHeaderSize || std::memcmp(abyHeader, "VEMA", 4) != 0) return false;
  rtImage.set(abyHeader[12], abyHeader[13]);
  std::printf("correct %s version: %d.%02d\n", pszWhat, rtImage.major(), rtImage.minor());
  std::fflush(stdout);
  return true;
}

// Major decides first: 3.0 is newer than 2.9, and 2.5 than 2.4. An unknown image is never newer,
// while an unknown device version of -1 is older than any known image.
bool IsNewer(const SVersion& rkImage, int nMajor, int nMinor) {
  if (rkImage.major() == -1 || rkImage.minor() == -1) return false;
  return rkImage.major() > nMajor || (rkImage.major() == nMajor && rkImage.minor() > nMinor);
}

// Polls until the reported major is 0 or more; false after the last poll.
bool AwaitAnswer(int (*pfnMajor)()) {
  // Blocks the caller for at least a second when no answer comes.
  for (int i = 0; i < kVersionPolls; ++i) {
    if (pfnMajor() >= 0) return true;
    usleep(1000);
  }
  // One more look, for an answer that came during the last sleep.
  return pfnMajor() >= 0;
}
}  // namespace

int getKeyScannerVersionMajor() { return g_tKeyScanner.major(); }
int getKeyScannerVersionMinor() { return g_tKeyScanner.minor(); }
void setKeyScannerVersion(int major, int minor) { g_tKeyScanner.set(major, minor); }
void resetKeyScannerVersion() { g_tKeyScanner.set(-1, -1); }

void keyScannerRequestVersion() {
  const uint8_t aby[2] = {0xD2, 0x00};
  keyScannerSend(aby, sizeof aby);
}

bool readPanelFirmwareVersion() {
  return ReadImage(app::boardPath("/home/root/tmp/m52600_Panel.bin").c_str(), "panel", g_tPanelImage);
}
bool readKeyScannerFirmwareVersion() {
  return ReadImage(app::boardPath("/home/root/tmp/m52600_KeyScannerSystem.bin").c_str(), "keyscanner",
                   g_tKeyScannerImage);
}

int panelImageVersionMajor() { return g_tPanelImage.major(); }
int panelImageVersionMinor() { return g_tPanelImage.minor(); }
int keyScannerImageVersionMajor() { return g_tKeyScannerImage.major(); }
int keyScannerImageVersionMinor() { return g_tKeyScannerImage.minor(); }

bool isPanelFirmwareNewer() { return IsNewer(g_tPanelImage, getPanelVersionMajor(), getPanelVersionMinor()); }
bool isKeyScannerFirmwareNewer() {
  return IsNewer(g_tKeyScannerImage, getKeyScannerVersionMajor(), getKeyScannerVersionMinor());
}

void resetFirmwareImageVersions() {
  g_tPanelImage.set(-1, -1);
  g_tKeyScannerImage.set(-1, -1);
}

// Returns 1 when the key scanner answered and the image is not newer, 0 when it stayed silent or
// the image is newer. With no image version known, an answering device gives 1.
int checkKeyScannerFirmware() {
  // Must come before the request: a version left from earlier would end the wait at once.
  resetKeyScannerVersion();
  keyScannerRequestVersion();
  if (!AwaitAnswer(&getKeyScannerVersionMajor)) return 0;
  readKeyScannerFirmwareVersion();
  return isKeyScannerFirmwareNewer() ? 0 : 1;
}

// Same order and results as checkKeyScannerFirmware, with the status request bringing the panel's
// version.
int checkPanelFirmware() {
  resetPanelVersion();
  panelRequestStatus();
  if (!AwaitAnswer(&getPanelVersionMajor)) return 0;
  readPanelFirmwareVersion();
  return isPanelFirmwareNewer() ? 0 : 1;
}
