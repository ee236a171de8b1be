/*
 * Collects version texts into one table and builds the board's 64-bit id from two fuse files.
 * readVersionFiles fills the table from constants, text files and the versions the controllers
 * reported; getVersionString then hands out entries by index, which are empty until that fill.
 * kernelVersion and getId bypass the table and read their files anew on each call.
 */
#include "services/Version.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "app/BoardRoot.h"
#include "services/FirmwareVersions.h"
#include "services/PanelLink.h"

namespace {
constexpr int kMajorVersion = 1;
constexpr int kMinorVersion = 4;
constexpr size_t kKernelVersionBytes = 40;
constexpr size_t kFuseBytes = 16;

// Written once on the main thread before any reader starts, then only read.
std::string g_asVersions[NumVersionType];

std::string Joined(int nMajor, int nMinor) { return std::to_string(nMajor) + "." + std::to_string(nMinor); }

// Reads at most uMax bytes into a buffer of uMax + 1, terminated; -1 when it cannot be opened.
ssize_t ReadSmall(const std::string& sPath, char* pch, size_t uMax) {
  const int nFd = open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (nFd < 0) return -1;
  size_t uRead = 0;
  // A read may deliver less than asked, so it repeats until the buffer is full or the file ends;
  // an interrupted read is retried, and another error keeps the bytes already read.
  while (uRead < uMax) {
    const ssize_t n = read(nFd, pch + uRead, uMax - uRead);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    uRead += size_t(n);
  }
  close(nFd);
  pch[uRead] = '\0';
  return ssize_t(uRead);
}

// A file that cannot be opened gives 0, the same result as text without a leading hex digit.
uint32_t FuseWord(const char* pszAbsolute) {
  char ach[kFuseBytes + 1];
  if (ReadSmall(app::boardPath(pszAbsolute), ach, kFuseBytes) < 0) return 0;
  return api::uniqueId::parseFuseWord(ach);
}
}  // namespace

// A failed open returns its message as the text, so that message lands in the version table; an
// empty file gives an empty string.
std::string readFirstLine(const std::string& path) {
  std::ifstream oIn(path);
  if (!oIn.is_open()) return "file read error @ readFirstLine";
  std::string sLine;
  std::getline(oIn, sLine);
  return sLine;
}

void readVersionFiles() {
  g_asVersions[MainSystem] = Joined(kMajorVersion, kMinorVersion);
  g_asVersions[Preset] = readFirstLine("./PRESET_VERSION");
  g_asVersions[Rootfs] = readFirstLine(app::boardPath("/VERSION"));
  // A snapshot: a controller that has not answered by now is stored as "-1.-1", and a later answer
  // does not change the entry.
  g_asVersions[Panel] = Joined(getPanelVersionMajor(), getPanelVersionMinor());
  g_asVersions[Keyscanner] = Joined(getKeyScannerVersionMajor(), getKeyScannerVersionMinor());
  g_asVersions[Kernel] = readFirstLine("./KERNEL_VERSION");
  // Keeps at most ten characters, so the read error text appears here as "file read ".
  g_asVersions[Bootloader] = readFirstLine(app::boardPath("/ubootVersion")).substr(0, 10);
}

namespace api {
namespace version {

// The pointer refers to the table's own string, so it holds only until that entry is assigned
// again.
const char* getVersionString(int type) {
  if (type < 0 || type >= NumVersionType) return "";
  return g_asVersions[type].c_str();
}

namespace mainSystem {
int majorVersion() { return kMajorVersion; }
int minorVersion() { return kMinorVersion; }

void showFullVersionName() {
  std::printf("TM-62 version %s \"pelto\"\n", g_asVersions[MainSystem].c_str());
  std::fflush(stdout);
}

std::string kernelVersion() {
  char ach[kKernelVersionBytes + 1];
  if (ReadSmall(app::boardPath("/proc/version"), ach, kKernelVersionBytes) < 0) return "error";
  return std::string(ach);  // up to the first zero byte
}
}  // namespace mainSystem

}  // namespace version

namespace uniqueId {

uint32_t parseFuseWord(const char* text) {
  const char* pch = text;
  while (*pch == ' ' || *pch == '\t' || *pch == '\n' || *pch == '\r' || *pch == '\v' || *pch == '\f') ++pch;
  // The prefix is skipped only when a hex digit follows: "0x1F" gives 31, while "0xZ" is read as
  // "0" and stops at the x.
  if (pch[0] == '0' && (pch[1] == 'x' || pch[1] == 'X')) {
    const char c = pch[2];
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) pch += 2;
  }
  uint64_t uValue = 0;
  for (;; ++pch) {
    int nDigit;
    if (*pch >= '0' && *pch <= '9') nDigit = *pch - '0';
    else if (*pch >= 'a' && *pch <= 'f') nDigit = *pch - 'a' + 10;
    else if (*pch >= 'A' && *pch <= 'F') nDigit = *pch - 'A' + 10;
    else break;
    uValue = uValue * 16 + uint64_t(nDigit);
    // Resetting to this value on each further digit keeps the next multiplication by 16 within 64
    // bits, however long the text.
    if (uValue > 0xFFFFFFFFu) uValue = 0x100000000ull;  // saturates; stays past 32 bits
  }
  return uValue > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(uValue);
}

uint64_t getId() {
  const uint64_t uLow = FuseWord("/sys/fsl_otp/HW_OCOTP_CFG0");
  const uint64_t uHigh = FuseWord("/sys/fsl_otp/HW_OCOTP_CFG1");
  // Both words are held in 64 bits so the shift keeps the high one: high 0x1 and low 0x12 give
  // 0x100000012.
  return uHigh << 32 | uLow;
}

}  // namespace uniqueId
}  // namespace api
