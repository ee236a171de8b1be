/*
 * Runs the main-board checks on the calling thread and keeps their result bytes and settings in
 * the diagnosis object's MainBoardChecks. runInternalTest dispatches on the check number and
 * stores the outcome, which internalTestResult reads back later. The DDR and NAND checks can also
 * be called directly, and then they return their outcome without touching the bytes. The DDR
 * region and the expected digest are copied out under the settings lock, so a running check does
 * not hold it.
 */
#include "ui/diag/MainBoardChecks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "Utility/ChunkFile.h"
#include "Utility/Md5.h"
#include "app/BoardRoot.h"
#include "app/midi/RawMidi.h"
#include "services/FirmwareVersions.h"
#include "services/PanelLink.h"
#include "services/ShellCommand.h"
#include "services/UsbMedia.h"
#include "ui/diag/Diagnosis.h"

namespace m52600 {
namespace ui {
namespace diag {
namespace {

void* mapShared(int fd, uint64_t offset, size_t size) {
  // off_t is 64 bits wide throughout the build, so 0x88000000 fits on the 32-bit board too.
  static_assert(sizeof(off_t) == 8, "64-bit file offsets");
  void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off_t(offset));
  // mmap reports failure as MAP_FAILED, not null; converting it here keeps the contract of
  // DdrRegion::map.
  return address == MAP_FAILED ? nullptr : address;
}
void unmapShared(void* address, size_t size) { munmap(address, size); }

// 128 MiB of physical memory, from 0x88000000 up to 0x90000000.
constexpr DdrRegion kBoardRegion = {"/dev/mem", 0x88000000u, 0x8000000u, &mapShared, &unmapShared};

MainBoardChecks& checks() { return diagnosis().boardChecks(); }

// The region and address-line tests over volatile words, so no read-back is folded away.
bool testMemory(volatile uint32_t* words, size_t size) {
  const size_t count = size / 4;
  // The test is destructive: the whole region is zeroed first, and the later steps rely on each
  // untouched word reading 0.
  for (size_t i = 0; i < count; ++i) words[i] = 0;
  const size_t region = count / 4;
  for (size_t j = 0; j < 4; ++j) {
    for (int bit = 0; bit < 32; ++bit) {
      // A single one bit walks through the first word of each quarter while the first words of the
      // other three must stay 0, which exposes quarters that alias each other.
      words[j * region] = 1u << bit;
      for (size_t other = 0; other < 4; ++other)
        if (other != j && words[other * region] != 0) return false;
    }
    words[j * region] = 0;
    if (j < 3 && words[(j + 1) * region] != 0) return false;
  }
  // One pattern word walks the byte offsets 4 << k; every other such word must stay 0.
  int lines = 0;
  while (lines < 23 && (size_t(4) << (lines + 1)) + 4 <= size) ++lines;
  // The bound above keeps the last probed word inside the region. With 16 bytes lines is 1 and the
  // offsets are 4 and 8; with the board's 128 MiB it reaches its cap of 23 and the last offset is
  // 32 MiB.
  const uint32_t pattern = 0xAAAAAAAAu;
  words[1] = pattern;
  size_t at = 1;
  for (int k = 1; k <= lines; ++k) {
    // The old word is cleared before the pattern moves on, so at each step the pattern may be seen
    // at one offset only. Finding it at another power-of-two offset means that two addresses reach
    // the same cell.
    words[at] = 0;
    at = (size_t(4) << k) / 4;
    words[at] = pattern;
    for (int m = 0; m <= lines; ++m) {
      const size_t probe = (size_t(4) << m) / 4;
      if (probe != at && words[probe] != 0) return false;
    }
    if (words[at] != pattern) return false;
  }
  words[at] = 0;
  return true;
}

bool isLowerHex(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) return false;
  return true;
}

bool runI2cCheck() {
  // The first command compares the bytes read with a fixed text; the other three only need the
  // device to answer. The first failure ends the check.
  static const char* const kCommands[] = {
      "result=$(i2cget -y -f 1 0x12 0x00 i 4) && [ \"$result\" = \"4: 0x03 0x00 0x14 0x46\" ]",
      "i2cget -y -f 1 0x08 0x00",
      "i2cget -y -f 1 0x12 0x00",
      "i2cget -y -f 1 0x2a 0x00",
  };
  for (const char* command : kCommands)
    if (runShellCommand(command) != 1) return false;
  return true;
}

}  // namespace

void MainBoardChecks::clearResults() {
  for (auto& result : m_abyResults) result.store(0);
}

DdrRegion MainBoardChecks::ddrRegion() {
  std::lock_guard<std::mutex> lock(m_settingsLock);
  return m_bRegionSet ? m_oRegion : kBoardRegion;
}

void MainBoardChecks::setDdrRegion(const DdrRegion& region) {
  std::lock_guard<std::mutex> lock(m_settingsLock);
  m_oRegion = region;
  m_bRegionSet = true;
}

bool MainBoardChecks::setExpectedDigest(const std::string& digest) {
  // The array holds 32 characters and a terminator; another length is refused before the stored
  // digest is touched.
  if (digest.size() != sizeof m_szExpectedDigest - 1) return false;
  std::lock_guard<std::mutex> lock(m_settingsLock);
  digest.copy(m_szExpectedDigest, digest.size());
  m_szExpectedDigest[digest.size()] = '\0';
  return true;
}

std::string MainBoardChecks::expectedDigest() {
  std::lock_guard<std::mutex> lock(m_settingsLock);
  return m_szExpectedDigest;
}

void MainBoardChecks::resetSettings() {
  std::lock_guard<std::mutex> lock(m_settingsLock);
  // Clearing the flag is enough, since ddrRegion ignores m_oRegion while it is false.
  m_bRegionSet = false;
  m_szExpectedDigest[0] = '\0';
}

DdrRegion defaultDdrRegion() { return checks().ddrRegion(); }
void setDdrRegion(const DdrRegion& region) { checks().setDdrRegion(region); }
void resetMainBoardCheckSettings() { checks().resetSettings(); }

bool runDdrCheck(const DdrRegion& region) {
  // testMemory needs four equal quarters of whole 32-bit words: 16 bytes gives one word each,
  // while 24 bytes would not divide evenly. A missing unmap function is accepted.
  if (!region.path || !region.map || region.size < 16 || region.size % 16 != 0) return false;
#if !defined(__arm__)
  // Off the board the physical memory is only ever the board folder's stand-in file.
  if (app::boardRoot().empty()) {
    std::printf("[Diag] ddr test: no board folder for %s\n", region.path);
    return false;
  }
#endif
  const std::string path = app::boardPath(region.path);
  // On Linux, O_SYNC on /dev/mem asks for a mapping that bypasses the cache, so the test reaches
  // the memory itself.
  const int fd = open(path.c_str(), O_RDWR | O_SYNC);
  if (fd < 0) {
    std::printf("[Diag] ddr test: cannot open %s\n", path.c_str());
    return false;
  }
  void* address = region.map(fd, region.offset, region.size);
  if (!address) {
    std::printf("[Diag] ddr test: cannot map %s\n", path.c_str());
    close(fd);
    return false;
  }
  const bool passed = testMemory(static_cast<volatile uint32_t*>(address), region.size);
  if (region.unmap) region.unmap(address, region.size);
  close(fd);
  return passed;
}

bool setExpectedNandDigest(const char* digest) {
  if (!digest) return false;
  const std::string text(digest);
  // Upper-case digits are refused because checkNandFlash compares the digests as text.
  if (text.size() != 32 || !isLowerHex(text.data(), text.size())) return false;
  return checks().setExpectedDigest(text);
}

std::string expectedNandDigest() { return checks().expectedDigest(); }

int checkNandFlash() {
  std::printf("nand flash test --- check md5\n\n");
  ChunkFile file;
  if (file.open(app::boardPath("/home/root/tmp/TM-62_PCMEC.bin").c_str()) != 0) return -1;
  if (!file.findChunk("head")) return 0;
  // Taken while the file is still positioned at the chunk, for the length check after the reading.
  const uint32_t payload = file.payloadLength();
  file.enterChunk();
  Md5Context context;
  md5Init(context);
  uint8_t piece[64];
  uint64_t total = 0;
  // Reading does not stop at the end of the chunk but goes on until no bytes come back, so total
  // may rightly exceed payload.
  for (int n; (n = file.readPastChunk(piece, sizeof piece)) > 0; total += uint32_t(n))
    md5Update(context, piece, uint32_t(n));
  uint8_t digest[16];
  md5Final(digest, context);
  // Catches a cut-off file: a chunk announcing 1000 bytes with only 900 left gives 0 whatever the
  // digest.
  if (total < payload) {
    std::printf("[Diag] nand flash test: the head chunk runs past the end of the file\n");
    return 0;
  }
  const std::string expected = expectedNandDigest();
  if (expected.empty()) {
    std::printf("[Diag] nand flash test: no expected digest is configured\n");
    return 0;
  }
  return md5HexDigest(digest) == expected ? 1 : 0;
}

void runInternalTest(int check) {
  if (check < 0 || check >= BoardCheck_Count) return;
  MainBoardChecks& results = checks();
  // The checks differ in what a failure does. USB memory, the MIDI gadget and the two controllers
  // overwrite the byte either way; DDR and I2C only ever set it, and NAND leaves it alone when the
  // file cannot be opened. An earlier pass can therefore remain, which is why item 3 of the
  // internal test uses runDdrCheck's own return value.
  switch (check) {
    case BoardCheck_UsbMemory: results.setResult(check, api::usbMedia::writeReadTest()); return;
    case BoardCheck_UsbMidiGadget: results.setResult(check, findMidiDevice("f_midi") >= 0); return;
    case BoardCheck_Ddr:
      if (runDdrCheck(defaultDdrRegion())) results.setResult(check, true);  // a failure keeps the byte
      return;
    case BoardCheck_Nand: {
      const int nand = checkNandFlash();
      if (nand >= 0) results.setResult(check, nand != 0);
      return;
    }
    case BoardCheck_I2c:
      if (runI2cCheck()) results.setResult(check, true);
      return;
    case BoardCheck_KeyScanner: results.setResult(check, checkKeyScannerFirmware() == 1); return;
    case BoardCheck_Panel: results.setResult(check, checkPanelFirmware() == 1); return;
  }
}

int internalTestResult(int check) {
  // An unknown number reads as 0, the same as a check that has not passed.
  return check >= 0 && check < BoardCheck_Count ? checks().result(check) : 0;
}

void markInternalTestPassed(int check) {
  if (check >= 0 && check < BoardCheck_Count) checks().setResult(check, true);
}

// The DDR region and the expected digest are kept; resetMainBoardCheckSettings restores those.
void resetInternalTestResults() {
  resetKeyScannerVersion();
  resetPanelVersion();
  checks().clearResults();
}

}  // namespace diag
}  // namespace ui
}  // namespace m52600
